#include "data/data_table.h"

#include "expr/evaluator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zor {
namespace {

// A record index outside the records taken is a caller's fault; debug builds stop at it.
TEST(DataTableDeathTest, IndexOutsideTheRecordsStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is in debug builds only";
#else
    DataTable table;
    table.Reset(2);
    ASSERT_TRUE(table.TakeRecordSlot(1));
    table.setValue(1, 1, 2.5f);
    EXPECT_EQ(table.value(1, 1), 2.5f);
    EXPECT_DEATH(table.row(2), "check failed: r >= 1");
    EXPECT_DEATH(table.row(0), "check failed: r >= 1");
    EXPECT_DEATH(table.value(1, 21), "check failed: v >= 1");
    EXPECT_DEATH(table.setValue(1, 3, 1), "check failed: v >= 1");
#endif
}

// Records far beyond one block keep their values where they were written, new cells are
// empty, a variable beyond the width has no value, and giving up records keeps the others.
TEST(DataTable, RecordsAcrossBlocks) {
    DataTable table;
    table.Reset(3);
    const int m = 20000;
    for (int r = 1; r <= m; ++r) {
        ASSERT_TRUE(table.TakeRecordSlot(r));
        EXPECT_EQ(table.value(r, 2), NoValue()) << r;
        table.setValue(r, 1, r);
        table.setValue(r, 3, -r);
    }
    table.ReleaseSlotsAbove(12345);
    EXPECT_EQ(table.slotsAllocated(), 12345);
    for (int r : {1, 2730, 2731, 2732, 12345})
        EXPECT_TRUE(table.value(r, 1) == r && table.value(r, 3) == -r &&
                    table.value(r, 4) == NoValue())
            << r;
    ASSERT_TRUE(table.TakeRecordSlot(12346));
    EXPECT_EQ(table.value(12346, 1), NoValue());
    // A float table keeps the empty cell as -0.
    table.storage = DataStorage::Single;
    table.Reset(2);
    ASSERT_TRUE(table.TakeRecordSlot(1));
    EXPECT_TRUE(table.value(1, 2) == 0 && std::signbit(table.value(1, 2)));
    EXPECT_TRUE(table.value(1, 5) == 0 && std::signbit(table.value(1, 5)));
}

// The line of a record: its step, the jumps where comments stand between, and a record set
// again (a rejected line's record is reused) forgets the later ones.
TEST(DataTable, FileLines) {
    DataTable table;
    table.Reset(2, 3);
    const int lines[] = {2, 5, 8, 20, 23, 24};
    for (int r = 1; r <= 6; ++r) {
        ASSERT_TRUE(table.TakeRecordSlot(r));
        table.setFileLine(r, lines[r - 1]);
    }
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(table.fileLine(r), lines[r - 1]) << r;
    table.setFileLine(4, 9);
    table.setFileLine(5, 40);
    EXPECT_EQ(table.fileLine(3), 8);
    EXPECT_EQ(table.fileLine(4), 9);
    EXPECT_EQ(table.fileLine(5), 40);
}

// The memory hook sees the bytes the table would hold with the next block; its refusal stops
// the growth, and the records taken before stay.
TEST(DataTable, MemoryHookStopsTheGrowth) {
    static std::size_t refuseFrom;
    refuseFrom = 3 * 8192 * sizeof(Real);
    DataTable table;
    table.lowMemory = [](std::size_t bytes) { return bytes >= refuseFrom; };
    table.Reset(4);
    int taken = 0;
    while (taken < 100000 && table.TakeRecordSlot(taken + 1))
        ++taken;
    EXPECT_EQ(taken, 2 * 8192 / 4);
    EXPECT_EQ(table.slotsAllocated(), taken);
}

} // namespace
} // namespace zor
