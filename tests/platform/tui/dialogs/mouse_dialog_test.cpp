// The mouse dialog on the headless backend.
#include "platform/tui/component_fixture.h"
#include "platform/tui/dialogs/mouse_dialog.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zor::tui {
namespace {

using test::Key;
using test::TestProgram;

// Checks that a speed change reaches the program while MouseDialog is still open, by key or by
// setValue, and that Escape puts the old double-click time back. The button setting is read from
// the dialog itself, where it outlasts the cancel.
class MouseDialogScreen : public test::ComponentFixture {};

TEST_F(MouseDialogScreen, MouseSpeedTakesEffectAndCancelRestoresIt) {
    TestProgram program(backend);
    program.doubleClickMs = 400;
    auto* d = new MouseDialog(program);
    d->setReverseButtons(true);
    int speed = d->speed->value;
    backend.pushKey(kbRight);
    backend.pushKey(kbRight);
    backend.pushCall([&] { EXPECT_EQ(program.doubleClickMs, DoubleClickMsForSpeed(speed + 2)); });
    backend.pushCall([&] { d->speed->setValue(speed + 3); });
    backend.pushCall([&] { EXPECT_EQ(program.doubleClickMs, DoubleClickMsForSpeed(speed + 3)); });
    backend.pushKey(kbEsc);
    EXPECT_EQ(program.execView(d), cmCancel);
    EXPECT_EQ(program.doubleClickMs, 400);
    EXPECT_TRUE(d->reverseButtons());
    delete d;
    // The two conversions must be inverse for speeds 1 to 20, or a speed would shift when it is
    // stored as milliseconds and read again.
    for (int s = 1; s <= 20; ++s)
        EXPECT_EQ(SpeedForDoubleClickMs(DoubleClickMsForSpeed(s)), s);
}

} // namespace
} // namespace zor::tui
