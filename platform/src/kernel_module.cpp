// Module handles and their resources.  A module is a dlopen handle of the
// program or of a shared object already in the process; its resources are
// the table it exports under TESSEL_RESOURCE_TABLE_NAME (see kernel.h).
#include "entry_guard.h"
#include "tessel/platform/kernel.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

// A module handle is a pointer to one of these records; `resources` is scanned until an entry
// whose data is null.
struct TesselInstance {
    void *library;
    const TESSELRESOURCE *resources; // null when the module has none
};

namespace {

// Each name is opened once and its record is never removed or freed, so a handle returned earlier
// stays valid and compares equal on later lookups.
struct ModuleTable {
    std::mutex lock;
    std::map<std::string, TesselInstance *> byName; // "" = the program
};

ModuleTable &modules() {
    static ModuleTable *instance = new ModuleTable; // handles stay valid to the end
    return *instance;
}

TesselInstance *openModule(const std::string &name) {
    // An empty name opens the program itself; any other name uses RTLD_NOLOAD, so only a shared
    // object already in the process is found and nothing new is loaded.
    void *library = name.empty() ? dlopen(nullptr, RTLD_LAZY) : dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return nullptr;
    auto *table = static_cast<const TESSELRESOURCE *>(dlsym(library, TESSEL_RESOURCE_TABLE_NAME));
    return new TesselInstance{library, table};
}

// Compares pointer values only, so a pointer that was never handed out is refused without being
// dereferenced.
bool isModule(HMODULE module) {
    ModuleTable &t = modules();
    std::lock_guard<std::mutex> guard(t.lock);
    for (const auto &entry : t.byName)
        if (entry.second == module) return true;
    return false;
}

} // namespace

extern "C" {

// A null name and "" share the program's key; the lock is held across openModule so two threads
// cannot make two records for one name.
WINAPI_EXPORT HMODULE WINAPI GetModuleHandleA(LPCSTR name) try {
    const std::string key = name ? name : "";
    ModuleTable &t = modules();
    std::lock_guard<std::mutex> guard(t.lock);
    auto found = t.byName.find(key);
    if (found != t.byName.end()) return found->second;
    TesselInstance *module = openModule(key);
    if (!module) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    t.byName[key] = module;
    return module;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) try {
    if (!module) module = GetModuleHandleA(nullptr);
    if (!module || !isModule(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Only integer identifiers (MAKEINTRESOURCE values) are matched; string names and types always
    // fail.
    if (!IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    const auto kind = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(type));
    for (const TESSELRESOURCE *r = module->resources; r && r->data; ++r)
        if (r->id == id && r->type == kind) return r;
    // Tells a module with no table apart from a table lacking this id and type.
    SetLastError(module->resources ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) try {
    // The "loaded" handle is the resource's bytes themselves, so LockResource just hands it back.
    return resource ? const_cast<BYTE *>(resource->data) : nullptr;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT LPVOID WINAPI LockResource(HGLOBAL loaded) try { return loaded; }
ENTRY_GUARD(nullptr)

WINAPI_EXPORT DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) try { return resource ? resource->size : 0; }
ENTRY_GUARD(0)

} // extern "C"
