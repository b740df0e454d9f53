/*
 * Lays out one large form at fixed coordinates and moves texts between it and a GraphFormat.
 * MakeGraphFormatDialog creates the input lines and records each in an array under its field
 * number; run then loads and stores by that number alone, without knowing where a line sits. The
 * array holds plain pointers to views inside the dialog, so it is of use only while the dialog
 * lives.
 */
#include "graph/ui/graph_format_dialog.h"

#include "common/cp437.h"
#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/number_input_line.h"
#include "platform/tui/widgets/static_text.h"

#include <new>
#include <string>

namespace zor {

using tui::Rect;

namespace {

// "X", the number right-aligned in two columns, " = ": the view shows as much as fits.
std::string Number2(int n) {
    // Gives 7 as " 7" and 12 as "12", so the digits line up in the column.
    return n < 10 ? " " + std::to_string(n) : std::to_string(n);
}

} // namespace

std::unique_ptr<tui::Dialog> MakeGraphFormatDialog(GraphFormatLines& lines) {
    auto d = std::make_unique<tui::Dialog>(Rect(1, 0, 79, 23), "Grafik Formatierung");
    d->helpCtx = 43;
    // This helper and number below both enter the new line under its field number. run
    // dereferences the entry of every field, so a field left without a line here would be a null
    // pointer there.
    auto input = [&](int field, Rect r, int maxLength, std::uint16_t help) {
        auto* line = new tui::InputLine(r, maxLength);
        line->helpCtx = help;
        d->insert(line);
        lines[std::size_t(field)] = line;
        return line;
    };
    auto number = [&](int field, Rect r, std::uint16_t help) {
        auto* line = new tui::NumberInputLine(r, 1, 20);
        line->helpCtx = help;
        d->insert(line);
        lines[std::size_t(field)] = line;
        return line;
    };
    auto text = [&](Rect r, std::string t) { d->insert(new tui::StaticText(r, std::move(t))); };

    tui::InputLine* first = input(0, Rect(7, 2, 22, 3), 20, 53);
    // The label takes a pointer to its line, so the line has to exist first; the same order holds
    // for the labels below.
    d->insert(new tui::Label(Rect(6, 1, 22, 2), "~K~onstante Werte", first));
    text(Rect(2, 2, 6, 3), "X" + Number2(1) + " = ");
    for (int i = 2; i <= GraphVariableCount; ++i) {
        // Constant i sits in field i - 1 and on row i + 1: X2 is field 1 on row 3.
        input(i - 1, Rect(7, i + 1, 22, i + 2), 20, 53);
        text(Rect(2, i + 1, 6, i + 2), "X" + Number2(i) + " = ");
    }
    tui::InputLine* parameter = input(20, Rect(59, 2, 74, 3), 20, 47);
    d->insert(new tui::Label(Rect(58, 1, 74, 2), "   ~P~arameter   ", parameter));
    text(Rect(56, 2, 58, 3), Number2(1));
    for (int k = 2; k <= GraphParameterCount; ++k) {
        // Parameter k goes to field 19 + k: the second is field 21, right after the first in field
        // 20.
        input(19 + k, Rect(59, k + 1, 74, k + 2), 20, 47);
        text(Rect(56, k + 1, 58, k + 2), Number2(k));
    }
    // The two ranges, each a label over start, end and step (whose texts lie under the lines).
    struct Axis {
        int top, field;
        const char* label;
        std::uint16_t help[3];
    };
    // The second number is the first of three fields in a row: 35 to 37 for the Abszisse, 38 to 40
    // for the Ordinate. Both steps share help context 50.
    for (const Axis& a : {Axis{9, 35, "~A~bszisse        Bereich", {48, 49, 50}},
                          Axis{14, 38, "Or~d~inate        Bereich", {51, 52, 50}}}) {
        text(Rect(25, a.top + 1, 42, a.top + 2), "         von:");
        tui::InputLine* from = number(a.field, Rect(39, a.top + 1, 54, a.top + 2), a.help[0]);
        d->insert(new tui::Label(Rect(24, a.top, 53, a.top + 1), a.label, from));
        text(Rect(25, a.top + 2, 42, a.top + 3), "         bis:");
        number(a.field + 1, Rect(39, a.top + 2, 54, a.top + 3), a.help[1]);
        text(Rect(25, a.top + 3, 42, a.top + 4), "Schrittweite:");
        number(a.field + 2, Rect(39, a.top + 3, 54, a.top + 4), a.help[2]);
    }
    tui::InputLine* title = input(41, Rect(48, 19, 76, 20), 40, 55);
    d->insert(new tui::Label(Rect(24, 19, 48, 20), "~B~eschriftung   Titel :", title));
    text(Rect(27, 20, 49, 21), "          Abszisse :");
    input(42, Rect(48, 20, 76, 21), 40, 54);
    text(Rect(27, 21, 49, 22), "          Ordinate :");
    input(43, Rect(48, 21, 76, 22), 40, 54);
    d->insert(new tui::Button(Rect(35, 3, 45, 5), "~C~ancel", tui::cmCancel, tui::bfNormal));
    d->insert(new tui::Button(Rect(35, 6, 45, 8), "~O~K", tui::cmOK, tui::bfDefault));
    return d;
}

GraphFormatDialog::Result TuiGraphFormatDialog::run(GraphFormat& format) {
    if (!program_.deskTop) return Result::Cancel;
    GraphFormatLines lines{};
    std::unique_ptr<tui::Dialog> d;
    try {
        d = MakeGraphFormatDialog(lines);
    } catch (const std::bad_alloc&) {
        return Result::LowMemory;
    }
    for (int i = 0; i < GraphFieldCount; ++i)
        lines[std::size_t(i)]->setText(format.field(i));
    // Anything but OK ends here, before the loop that stores, so format keeps its old texts as a
    // whole.
    if (program_.deskTop->execView(d.get()) != tui::cmOK) return Result::Cancel;
    for (int i = 0; i < GraphFieldCount; ++i)
        format.field(i) = lines[std::size_t(i)]->text();
    return Result::Ok;
}

} // namespace zor
