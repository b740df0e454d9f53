/*
 * Drives a Graphics object through registering adapters, opening by driver number and closing, and
 * checks the state each step leaves. Drivers are numbered by registration order, so a test must
 * register before init can find one. Driver 0 asks for detection, and the outcome is then read
 * from active(), driver() and result().
 */
#include "platform/gfx/graphics.h"

#include <gtest/gtest.h>

namespace zor::gfx {
namespace {

TEST(Graphics, DetectionNeedsTheRegisteredColourAdapter) {
    Graphics g;
    g.init(0, 0);
    EXPECT_FALSE(g.active());
    EXPECT_LT(g.driver(), 0);
    EXPECT_EQ(g.result(), GraphResult::NotDetected);
    EXPECT_EQ(g.result(), GraphResult::Ok) << "reading the result resets it";

    // The program registers all five, in order.
    int n = 0;
    for (const auto& a : kAdapters)
        EXPECT_EQ(g.registerDriver(a.mode), ++n);
    EXPECT_EQ(g.registerDriver(AdapterMode::Cga), 1) << "registering twice keeps the number";
    g.init(0, 0);
    ASSERT_TRUE(g.active());
    // Detection settles on the second registered adapter; mode 0 there is 640 by 480, so the
    // largest coordinates are 639 and 479.
    EXPECT_EQ(g.driver(), 2);
    EXPECT_EQ(g.result(), GraphResult::Ok);
    EXPECT_EQ(g.canvas()->maxX(), 639);
    EXPECT_EQ(g.canvas()->maxY(), 479);
    g.close();
    EXPECT_FALSE(g.active());
    g.close(); // harmless when closed
}

TEST(Graphics, ChosenDriversModesAndTheirFailures) {
    Graphics g;
    for (const auto& a : kAdapters)
        g.registerDriver(a.mode);
    g.init(3, 0);
    ASSERT_TRUE(g.active());
    EXPECT_EQ(g.canvas()->width(), 720);
    EXPECT_EQ(g.canvas()->height(), 348);
    // Number 9 lies beyond the registered drivers.
    g.init(9, 0);
    EXPECT_FALSE(g.active()) << "a failed init leaves graphics closed";
    EXPECT_EQ(g.result(), GraphResult::NotDetected);
    // Driver 2 exists but refuses mode 1, and driver() then carries the error code.
    g.init(2, 1);
    EXPECT_FALSE(g.active());
    EXPECT_EQ(g.driver(), int(GraphResult::InvalidMode));
    EXPECT_EQ(g.result(), GraphResult::InvalidMode);
    EXPECT_FALSE(GraphResultText(GraphResult::InvalidMode).empty());
}

} // namespace
} // namespace zor::gfx
