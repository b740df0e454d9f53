/*
 * Turns a text and a set of option bits into a small dialog, runs it modally and returns the
 * command that ended it. MessageBox() asks the root for the available area, has MakeMessageBox()
 * lay out and build the box, and owns it until the modal loop is over. A box that cannot be built
 * for lack of memory gives the same answer as a cancelled one.
 */
#include "platform/tui/dialogs/msgbox.h"

#include "common/cp437.h"
#include "platform/tui/core/root.h"
#include "platform/tui/core/text_layout.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/static_text.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace zor::tui {

using namespace zor::literals;

namespace {

// The two low bits hold the kind and the button bits are masked away: mfError | mfOKButton is
// 0x0401, which leaves 1. Warning is 0 and takes the default branch.
std::string TitleOf(std::uint16_t options) {
    switch (options & 0x03) {
    case mfError:
        return "Fehler"_cp;
    case mfInformation:
        return "Information"_cp;
    case mfConfirmation:
        return "Bestätigung"_cp;
    default:
        return "Warnung"_cp;
    }
}

struct ButtonSpec {
    std::uint16_t flag;
    const char* title;
    Command command;
};

// The order here is the order on the screen. MakeMessageBox() falls back to index 2, the OK
// button, so that index depends on this order too.
constexpr ButtonSpec kButtons[] = {{mfYesButton, "~J~a", cmYes},
                                   {mfNoButton, "~N~ein", cmNo},
                                   {mfOKButton, "~O~K", cmOK},
                                   {mfCancelButton, "~A~bbrechen", cmCancel}};

} // namespace

Dialog* MakeMessageBox(std::string_view text, std::uint16_t options, Point screen) {
    auto rows = LayoutText(text, kMessageTextWidth);
    // A trailing break adds no row worth showing.
    while (rows.size() > 1 && rows.back().empty())
        rows.pop_back();
    // Six rows go to the frame, the spacing and the buttons. A screen of 25 rows leaves 19 for
    // text; further rows are dropped. At least one row is kept even on a tiny screen.
    int maxRows = std::max(screen.y - 6, 1);
    int n = std::clamp(static_cast<int>(rows.size()), 1, maxRows);
    int height = n + 6;
    int width = kMessageBoxWidth;
    Rect r(0, 0, width, height);
    r.move(std::max((screen.x - width) / 2, 0), std::max((screen.y - height) / 2, 0));
    // Held by a unique_ptr so that an exception while adding views frees the box; release() then
    // hands it to the caller, who must delete it.
    auto d = std::make_unique<Dialog>(r, TitleOf(options));
    // The text goes in as laid out, so the box and the text agree on the rows.
    std::string laidOut;
    for (int i = 0; i < n; ++i) {
        if (i) laidOut += '\r';
        laidOut += rows[i];
    }
    d->insert(new StaticText(Rect(3, 2, 3 + kMessageTextWidth, 2 + n), laidOut));

    std::vector<const ButtonSpec*> specs;
    for (const auto& b : kButtons)
        if (options & b.flag) specs.push_back(&b);
    if (specs.empty()) specs.push_back(&kButtons[2]);
    int total = 0;
    std::vector<int> widths;
    for (const auto* s : specs) {
        widths.push_back(std::max(CStrLen(s->title) + 4, 10));
        total += widths.back();
    }
    // Two columns separate neighbouring buttons. Yes and No are 10 wide each, so total is 22 and
    // the row starts at column 9 of 40.
    total += 2 * (static_cast<int>(specs.size()) - 1);
    int x = std::max((width - total) / 2, 1);
    int y = n + 3;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto* b = new Button(Rect(x, y, x + widths[i], y + 2), specs[i]->title, specs[i]->command,
                             i == 0 ? bfDefault : bfNormal);
        d->insert(b);
        // The default button also gets the focus, which requires that it has been inserted first.
        if (i == 0) b->select();
        x += widths[i] + 2;
    }
    return d.release();
}

Command MessageBox(Root& root, std::string_view text, std::uint16_t options) {
    Point screen = root.modalArea();
    // Not through buildView: its out-of-memory report is itself a message box.
    Dialog* d = nullptr;
    try {
        d = MakeMessageBox(text, options, screen);
    } catch (const std::bad_alloc&) {
        return cmCancel;
    }
    // Also gone when the modal loop ends by an exception (execView has taken it out then).
    const std::unique_ptr<Dialog> box(d);
    return root.execView(box.get());
}

void ReportLowMemory(Root& root) {
    // If this box cannot be built either, MessageBox() returns cmCancel, so low memory does not
    // lead to another report.
    MessageBox(root, "Nicht genug Arbeitsspeicher.", mfError | mfOKButton);
}

} // namespace zor::tui
