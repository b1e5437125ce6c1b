/*
 * Checks three things through TestHost: the plug-in's error word, its fixed version exports, and
 * ts_PointerOf. The error word is sticky: a failing call stores a code that later successful calls
 * leave in place until ts_TesselErrorClear. ts_TesselError reports that code negated. ts_PointerOf
 * writes the source's data address into the result as a 32-bit int and retypes the result. When
 * the host cannot fetch an argument, its own error number is the call's return value.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;

TEST(ErrorState, FreshlyLoadedLibraryHasNoError) {
    // A copy of the plug-in under another name loads as a separate instance with fresh state.
    std::string dir = scratchDir("fresh");
    std::string copy = dir + "/libtessel-fresh.so";
    std::filesystem::copy_file(TESSEL_PLUGIN_PATH, copy);
    TestHost fresh(copy);
    // Zero means no failure has been recorded in this instance.
    EXPECT_EQ(fresh.call("ts_TesselError"), 0);
}

TEST(ErrorState, FailureCodeSurvivesLaterSuccessUntilCleared) {
    TestHost t;
    // Clearing first means the only code the word can hold afterwards is the one from the failed
    // delete below.
    t.clearError();
    Variable &zero = t.ints({0});
    // Handle 0 names no image, so the delete returns -1 and stores a failure code.
    EXPECT_EQ(t.call("ts_DeleteDIB", {variable(zero)}), -1);
    // This call succeeds but must not reset the stored code.
    std::int32_t image = t.createImage({4, 4, 24});
    ASSERT_NE(image, 0);
    // The stored code comes back negated.
    EXPECT_EQ(t.call("ts_TesselError"), -tessel::ErrNoImage);
    EXPECT_EQ(t.call("ts_TesselErrorClear"), 0);
    EXPECT_EQ(t.call("ts_TesselError"), 0);
    t.deleteImage(image);
}

TEST(LibraryInfo, VersionAndBeta) {
    TestHost t;
    EXPECT_EQ(t.call("ts_TesselVersion"), -114);
    EXPECT_EQ(t.call("ts_TesselBeta"), 0);
}

TEST(PointerOf, StoresTheAddressOfTheSourceValue) {
    TestHost t;
    Variable &source = t.bytes(16, tshost::Storage::Low);
    Variable &result = t.intArray(1, 0, tshost::Storage::Low);
    ASSERT_EQ(t.call("ts_PointerOf", {variable(source), variable(result)}), 0);
    // The result holds only 32 bits, so just the low 32 bits of the address are compared.
    EXPECT_EQ(std::uint32_t(TestHost::intAt(result, 0)),
              std::uint32_t(reinterpret_cast<std::uintptr_t>(source.rec.data)));
    EXPECT_EQ(result.rec.type, HOST_TYPE_INT);
}

TEST(PointerOf, SameVariableTwiceStoresItsOwnAddress) {
    TestHost t;
    Variable &v = t.bytes(8, tshost::Storage::Low);
    ASSERT_EQ(t.call("ts_PointerOf", {variable(v), variable(v)}), 0);
    // Source and result are the same variable, so the address must be read before the int is
    // written over that variable's data.
    EXPECT_EQ(std::uint32_t(TestHost::intAt(v, 0)), std::uint32_t(reinterpret_cast<std::uintptr_t>(v.rec.data)));
    EXPECT_EQ(v.rec.type, HOST_TYPE_INT);
}

TEST(PointerOf, AddressAbove4GiBIsRefusedNotTruncated) {
    TestHost t;
    Variable &source = t.bytes(16, tshost::Storage::Heap);
    // Without an address above 32 bits there is nothing to refuse, so the test cannot run here.
    if (reinterpret_cast<std::uintptr_t>(source.rec.data) <= UINT32_MAX) GTEST_SKIP() << "heap is below 4 GiB here";
    Variable &result = t.ints({77});
    t.clearError();
    EXPECT_EQ(t.call("ts_PointerOf", {variable(source), variable(result)}), -1);
    // On refusal the result gets 0 rather than the low half of the address, and the error word
    // gets ErrNoArgument.
    EXPECT_EQ(TestHost::intAt(result, 0), 0);
    EXPECT_EQ(t.lastError(), tessel::ErrNoArgument);
}

TEST(HostCalls, FetchFailureIsReturnedUnchanged) {
    TestHost t;
    // A literal where a variable is needed: the host's own error number comes back.
    EXPECT_EQ(t.call("ts_PointerOf", {integer(1), integer(2)}), tshost::HostErrNotVariable);
    // With no arguments at all, the host's missing-argument number is returned.
    EXPECT_EQ(t.call("ts_CopyDIB", {}), tshost::HostErrMissing);
    EXPECT_EQ(t.call("ts_DeleteDIB", {string("x")}), tshost::HostErrNotVariable);
}
