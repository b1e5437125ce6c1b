// fail(): one line stores the code and gives the failure value of any return type.
#include <gtest/gtest.h>

#include "core/dib.h"
#include "core/error.h"

namespace tessel {
namespace {

bool failsAsBool() { return fail(ErrBmpSize); }
DibHandle *failsAsPointer() { return fail(ErrNoImage); }
DibPtr failsAsOwner() { return fail(ErrOutOfMemory); }

TEST(Fail, StoresTheCodeAndReturnsTheFailureValue) {
    clearError();
    EXPECT_FALSE(failsAsBool());
    EXPECT_EQ(lastError(), ErrBmpSize);
    EXPECT_EQ(failsAsPointer(), nullptr);
    EXPECT_EQ(lastError(), ErrNoImage);
    EXPECT_EQ(failsAsOwner(), nullptr);
    EXPECT_EQ(lastError(), ErrOutOfMemory);
    clearError();
    EXPECT_EQ(lastError(), ErrNone);
}

} // namespace
} // namespace tessel
