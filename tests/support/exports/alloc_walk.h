// The allocation-failure walk: run an operation with its 1st, 2nd, ... allocation failing
// until it runs through without a failure injected, checking each failed run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "testhost.h"

namespace testhost {

// op() runs the operation once and returns true on success; afterFailure(n) is called after
// each run in which the n-th allocation failed (it should check the code and that an image
// changed in place is untouched, and free whatever the run made). Live blocks must be back to
// their count before the run once afterFailure returns. Returns the allocations a clean run makes.
template <typename Op, typename AfterFailure>
std::int64_t walkAllocations(TestHost &t, Op op, AfterFailure afterFailure) {
    for (std::int64_t n = 1; n < 100000; ++n) {
        std::int64_t live = t.liveBlocks();
        t.failAllocationAt(n);
        bool ok = op();
        std::int64_t made = t.allocationCount();
        t.failAllocationAt(0);
        if (made < n) {
            EXPECT_TRUE(ok) << "the run without an injected failure failed";
            return made;
        }
        SCOPED_TRACE(testing::Message() << "allocation " << n << " failed");
        EXPECT_FALSE(ok) << "a failed allocation was reported as success";
        afterFailure(n);
        EXPECT_EQ(t.liveBlocks(), live) << "leak after allocation " << n << " failed";
    }
    ADD_FAILURE() << "the walk did not end";
    return -1;
}

} // namespace testhost
