// Loading the plug-in, and reading the functions it exports from its own dynamic symbol
// table (the loaded object's .dynsym), so --list and the call check show what this very
// plug-in offers rather than a list kept elsewhere.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime.h"

namespace tsrun {
namespace {

struct DynamicTables {
    const ElfW(Sym) *symbols = nullptr;
    const char *strings = nullptr;
    std::size_t stringBytes = 0;
    const std::uint32_t *sysvHash = nullptr;
    const std::uint32_t *gnuHash = nullptr;
};

// Some loaders store the dynamic entries' addresses relocated, others as offsets from the
// load base; an address below the base is an offset.
template <typename T> const T *address(ElfW(Addr) base, ElfW(Addr) value) {
    return reinterpret_cast<const T *>(value < base ? base + value : value);
}

DynamicTables readDynamic(ElfW(Addr) base, const ElfW(Dyn) * dyn) {
    DynamicTables t;
    for (; dyn->d_tag != DT_NULL; ++dyn) {
        switch (dyn->d_tag) {
        case DT_SYMTAB: t.symbols = address<ElfW(Sym)>(base, dyn->d_un.d_ptr); break;
        case DT_STRTAB: t.strings = address<char>(base, dyn->d_un.d_ptr); break;
        case DT_STRSZ: t.stringBytes = dyn->d_un.d_val; break;
        case DT_HASH: t.sysvHash = address<std::uint32_t>(base, dyn->d_un.d_ptr); break;
        case DT_GNU_HASH: t.gnuHash = address<std::uint32_t>(base, dyn->d_un.d_ptr); break;
        default: break;
        }
    }
    return t;
}

// The number of entries in .dynsym: the SysV hash says it outright; with only a GNU hash it is
// one past the last symbol reached from any bucket's chain.
std::size_t symbolCount(const DynamicTables &t) {
    if (t.sysvHash) return t.sysvHash[1];
    if (!t.gnuHash) return 0;
    std::uint32_t buckets = t.gnuHash[0], first = t.gnuHash[1], bloomWords = t.gnuHash[2];
    const auto *bucket =
        reinterpret_cast<const std::uint32_t *>(reinterpret_cast<const ElfW(Addr) *>(t.gnuHash + 4) + bloomWords);
    const std::uint32_t *chain = bucket + buckets;
    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < buckets; ++i) last = std::max(last, bucket[i]);
    if (last < first) return first;
    while (!(chain[last - first] & 1)) ++last;
    return std::size_t(last) + 1;
}

// The ELF32_ST_* accessors read st_info and st_other the same way in both ELF classes. An
// indirect function (chosen by the loader for the processor) is a function too.
bool isExportedFunction(const ElfW(Sym) & s) {
    unsigned bind = ELF32_ST_BIND(s.st_info), type = ELF32_ST_TYPE(s.st_info);
    return (type == STT_FUNC || type == STT_GNU_IFUNC) && s.st_shndx != SHN_UNDEF &&
           (bind == STB_GLOBAL || bind == STB_WEAK) && ELF32_ST_VISIBILITY(s.st_other) == STV_DEFAULT;
}

struct Search {
    const link_map *map;
    const std::string &prefix;
    std::vector<std::string> names;
    bool found = false;
};

void collect(Search &s, ElfW(Addr) base, const ElfW(Dyn) * dyn) {
    DynamicTables t = readDynamic(base, dyn);
    if (!t.symbols || !t.strings) return;
    std::size_t count = symbolCount(t);
    for (std::size_t i = 1; i < count; ++i) {
        const ElfW(Sym) &sym = t.symbols[i];
        if (!isExportedFunction(sym) || sym.st_name >= t.stringBytes) continue;
        const char *name = t.strings + sym.st_name;
        std::size_t length = strnlen(name, t.stringBytes - sym.st_name);
        if (length < t.stringBytes - sym.st_name && std::strncmp(name, s.prefix.c_str(), s.prefix.size()) == 0)
            s.names.emplace_back(name, length);
    }
}

int visit(dl_phdr_info *info, std::size_t, void *data) {
    auto &s = *static_cast<Search *>(data);
    if (s.found || info->dlpi_addr != s.map->l_addr || std::strcmp(info->dlpi_name, s.map->l_name) != 0) return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
        collect(s, info->dlpi_addr, reinterpret_cast<const ElfW(Dyn) *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
        s.found = true;
    }
    return s.found ? 1 : 0;
}

} // namespace

std::vector<std::string> exportedFunctions(void *handle, const std::string &prefix) {
    link_map *map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
    Search s{map, prefix, {}};
    dl_iterate_phdr(visit, &s);
    std::sort(s.names.begin(), s.names.end());
    s.names.erase(std::unique(s.names.begin(), s.names.end()), s.names.end());
    return s.names;
}

TsExport Plugin::find(const std::string &name) const {
    if (!std::binary_search(exports.begin(), exports.end(), name)) return nullptr;
    return reinterpret_cast<TsExport>(dlsym(handle, name.c_str()));
}

bool loadPlugin(Plugin &plugin, const std::string &path, std::string &error) {
    // A bare file name is a file here, not a name to look up on the library search path.
    plugin.path = path.find('/') == std::string::npos ? "./" + path : path;
    plugin.handle = dlopen(plugin.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin.handle) {
        const char *why = dlerror();
        error = why ? why : "unknown reason";
        return false;
    }
    plugin.exports = exportedFunctions(plugin.handle, "ts_");
    if (plugin.exports.empty()) {
        error = plugin.path + " exports no ts_ functions";
        return false;
    }
    return true;
}

} // namespace tsrun
