// The colour dialog on the headless backend.
#include "platform/tui/component_fixture.h"
#include "platform/tui/dialogs/color_dialog.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zor::tui {
namespace {

using test::Key;
using test::TestProgram;

// Scripts one run of ColorDialog: keys are queued before execView starts, and queued calls between
// them look at the selection at that moment. Moves go from group to item to foreground colour, and
// Enter ends the run. The changed palette is then read from the dialog, while the program's own
// must be as before.
class ColorDialogScreen : public test::ComponentFixture {};

TEST_F(ColorDialogScreen, ColorDialogEditsItsCopyOfThePalette) {
    TestProgram program(backend);
    std::vector<ColorGroup> groups = {{"Fl\x84"
                                       "che",
                                       {{"Farbe", 32}}},
                                      {"Men\x81s", {{"Normal", 2}, {"geschützt", 3}}}};
    auto* d = new ColorDialog(groups);
    AppPalette p = program.appPalette();
    d->setPalette(p);
    EXPECT_EQ(d->currentIndex(), 32);
    backend.pushKey(kbDown); // group "Menüs"
    backend.pushCall([&] { EXPECT_EQ(d->currentIndex(), 2); });
    backend.pushKey(kbTab); // item list
    backend.pushKey(kbDown);
    backend.pushCall([&] { EXPECT_EQ(d->currentIndex(), 3); });
    backend.pushKey(kbTab); // foreground
    backend.pushKey(kbRight);
    backend.pushKey(kbEnter);
    EXPECT_EQ(program.execView(d), cmOK);
    std::uint8_t before = p[2];
    // Entry index 3 lives in slot 2, so indices count from 1. Right raises the low four bits by
    // one with wrap-around and keeps the background: 0x1E becomes 0x1F, 0x1F becomes 0x10.
    EXPECT_EQ(d->palette()[2],
              static_cast<std::uint8_t>((before & 0xF0) | (((before & 0x0F) + 1) & 0x0F)));
    EXPECT_EQ(program.appPalette(), p) << "the dialog leaves the program's palette alone";
    delete d;
}

} // namespace
} // namespace zor::tui
