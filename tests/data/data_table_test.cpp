#include "data/data_table.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

// A record index outside the slots taken is a caller's fault; debug builds stop at it.
TEST(DataTableDeathTest, IndexOutsideTheSlotsStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is in debug builds only";
#else
    DataTable table;
    ASSERT_TRUE(table.TakeRecordSlot(1));
    table.record(1).values[0] = 2.5f;
    EXPECT_EQ(table.value(1, 1), 2.5f);
    EXPECT_DEATH(table.record(2), "check failed: r >= 0");
    EXPECT_DEATH(table.record(-1), "check failed: r >= 0");
    EXPECT_DEATH(table.value(1, 21), "check failed: v >= 1");
#endif
}

} // namespace
} // namespace zor
