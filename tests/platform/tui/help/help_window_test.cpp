// The help window on the headless backend.
#include "platform/tui/component_fixture.h"
#include "platform/tui/help/help_window.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zor::tui {
namespace {

using test::Key;
using test::TestProgram;

class HelpWindowScreen : public test::ComponentFixture {};

TEST_F(HelpWindowScreen, HelpWindowFollowsReferencesAndGoesBack) {
    TestProgram program(backend);
    zor::HelpFile file = zor::HelpFile::Parse(".topic 5 Eins\nSiehe {zwei:6} oder {drei:7}.\n"
                                              ".topic 6 Zwei\nZweites Thema\n"
                                              ".topic 7 Drei\nDrittes\n");
    auto* w = new HelpWindow(Rect(0, 0, 50, 10), file, 5);
    // Queued calls and keys run inside execView below, so this looks at the screen before Tab is
    // pressed.
    backend.pushCall([&] { EXPECT_NE(backend.find("Siehe zwei oder drei."), (Point{-1, -1})); });
    // The first reference is current at the start, so one Tab moves to drei and Enter opens topic
    // 7.
    backend.pushKey(kbTab);
    backend.pushKey(kbEnter);
    backend.pushCall([&] {
        EXPECT_EQ(w->viewer->context(), 7);
        EXPECT_NE(backend.find("Drittes"), (Point{-1, -1}));
    });
    backend.pushKey(kbBack);
    // The position of zwei is known only once topic 5 is drawn again. The click, its check and the
    // closing Esc are therefore queued from inside this call, in that order.
    backend.pushCall([&] {
        EXPECT_EQ(w->viewer->context(), 5);
        Point p = backend.find("zwei");
        backend.pushClick(p);
        backend.pushCall([&] { EXPECT_EQ(w->viewer->context(), 6); });
        backend.pushKey(kbEsc);
    });
    program.execView(w);
    delete w;

    // Context 99 has no topic in the file; the window is still built and shows a notice.
    auto* none = new HelpWindow(Rect(0, 0, 50, 10), file, 99);
    EXPECT_EQ(none->viewer->topic().lines.back(), "  No help available in this context.");
    delete none;
}

} // namespace
} // namespace zor::tui
