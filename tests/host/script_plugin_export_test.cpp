// Reading the exported functions of a loaded object from its dynamic symbol table.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

#include "runtime.h"

using namespace tsrun;

namespace {

void expectAllResolve(void *lib, const std::vector<std::string> &names) {
    for (const std::string &n : names) EXPECT_NE(dlsym(lib, n.c_str()), nullptr) << n;
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

bool has(const std::vector<std::string> &names, const char *n) {
    return std::find(names.begin(), names.end(), n) != names.end();
}

} // namespace

TEST(PluginSymbols, PluginExportsEveryBuiltExportAndNothingElse) {
    // The plug-in carries only a GNU hash table, so the symbol count comes from its chains.
    void *lib = dlopen(TESSEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_TRUE(lib);
    std::vector<std::string> names = exportedFunctions(lib, "ts_");
    expectAllResolve(lib, names);
    for (const char *n :
         {"ts_TesselError", "ts_TesselVersion", "ts_CreateDIB", "ts_CopyDIB", "ts_DeleteDIB", "ts_PointerOf"})
        EXPECT_TRUE(has(names, n)) << n;
    // Non-ts_ functions and hidden helpers stay out.
    EXPECT_FALSE(has(names, "tesselTest_liveBlocks"));
    EXPECT_FALSE(exportedFunctions(lib, "tesselTest_").empty());
    dlclose(lib);
}

TEST(PluginSymbols, SystemLibraryWithBothHashTables) {
    void *lib = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) GTEST_SKIP() << "no libm.so.6 here";
    std::vector<std::string> names = exportedFunctions(lib, "cos");
    expectAllResolve(lib, names);
    EXPECT_TRUE(has(names, "cos")); // an indirect function on some processors
    EXPECT_TRUE(has(names, "cosf"));
    EXPECT_TRUE(has(names, "cosh"));
    dlclose(lib);
}

TEST(PluginSymbols, NoHandleNoNames) { EXPECT_TRUE(exportedFunctions(nullptr, "ts_").empty()); }

TEST(PluginSymbols, LoadRefusesObjectsWithoutExports) {
    Plugin p;
    std::string error;
    EXPECT_FALSE(loadPlugin(p, "/no/such/plugin.so", error));
    EXPECT_FALSE(error.empty());
    // A real shared object that is not a plug-in: its path from the loader's own record.
    Dl_info where{};
    void *libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    void *cosine = libm ? dlsym(libm, "cos") : nullptr;
    if (cosine && dladdr(cosine, &where) && where.dli_fname) {
        Plugin m;
        EXPECT_FALSE(loadPlugin(m, where.dli_fname, error));
        EXPECT_NE(error.find("exports no ts_ functions"), std::string::npos) << error;
    }
    Plugin good;
    ASSERT_TRUE(loadPlugin(good, TESSEL_PLUGIN_PATH, error)) << error;
    EXPECT_NE(good.find("ts_TesselVersion"), nullptr);
    EXPECT_EQ(good.find("tesselTest_liveBlocks"), nullptr);
    EXPECT_EQ(good.find("ts_NoSuchThing"), nullptr);
}
