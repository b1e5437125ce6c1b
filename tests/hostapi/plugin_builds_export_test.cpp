// The plug-in a user runs carries the script exports only; the tesselTest_ hooks exist in the
// test build of the plug-in alone.
#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

struct Loaded {
    void *lib;
    explicit Loaded(const char *path) : lib(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Loaded() {
        if (lib) dlclose(lib);
    }
    bool has(const char *name) const { return dlsym(lib, name) != nullptr; }
};

constexpr const char *Hooks[] = {"tesselTest_failAllocationAt", "tesselTest_allocationCount", "tesselTest_liveBlocks",
                                 "tesselTest_dibBlock"};

TEST(PluginBuilds, UserPluginHasNoTestHooks) {
    Loaded user(TESSEL_USER_PLUGIN_PATH);
    ASSERT_TRUE(user.lib) << dlerror();
    EXPECT_TRUE(user.has("ts_CreateDIB"));
    for (const char *hook : Hooks) EXPECT_FALSE(user.has(hook)) << hook;
}

TEST(PluginBuilds, TestPluginHasTheHooks) {
    Loaded test(TESSEL_PLUGIN_PATH);
    ASSERT_TRUE(test.lib) << dlerror();
    EXPECT_TRUE(test.has("ts_CreateDIB"));
    for (const char *hook : Hooks) EXPECT_TRUE(test.has(hook)) << hook;
}

} // namespace
