/*
 * Builds three modal dialogs of radio buttons and turns the user's pick into a 16-bit setting of
 * the graph state. Each Make function returns the dialog and hands out its radio buttons through a
 * reference; Choose runs such a dialog and is the one place that copies the value in and out. The
 * Select functions pair a Make function with the field of GraphState it sets.
 */
#include "graph/ui/choice_dialogs.h"

#include "platform/tui/dialogs/msgbox.h"
#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/button.h"

#include <cstdint>
#include <new>

namespace zor {

using tui::Rect;

namespace {

// Runs the dialog with the radio buttons on value; the choice unless it was cancelled.
bool Choose(tui::Program& program, std::unique_ptr<tui::Dialog> (*make)(tui::RadioButtons*&),
            std::uint16_t& value) {
    // Without a desktop there is nothing to run on, which counts as a cancelled dialog: value
    // stays as it was.
    if (!program.deskTop) return false;
    tui::RadioButtons* choice = nullptr;
    std::unique_ptr<tui::Dialog> d;
    try {
        d = make(choice);
    } catch (const std::bad_alloc&) {
        tui::ReportLowMemory(program);
        return false;
    }
    // The pointer was filled in by make and refers to a view inside d, so it is used only while d
    // is alive, here and after execView.
    choice->setValue(value);
    if (program.deskTop->execView(d.get()) == tui::cmCancel) return false;
    value = std::uint16_t(choice->value);
    return true;
}

} // namespace

std::unique_ptr<tui::Dialog> MakeOutputTargetDialog(tui::RadioButtons*& choice) {
    auto d = std::make_unique<tui::Dialog>(Rect(25, 5, 63, 16), "Auswahl");
    d->helpCtx = 42;
    d->insert(new tui::Button(Rect(5, 8, 15, 10), "~C~ancel", tui::cmCancel, tui::bfNormal));
    d->insert(new tui::Button(Rect(20, 8, 30, 10), "~O~K", tui::cmOK, tui::bfDefault));
    // The labels carry no numbers of their own, so their order decides which value a choice
    // stores; it must agree with the values of outputTarget.
    choice = new tui::RadioButtons(Rect(6, 2, 35, 6), {"~B~ildschirm", "~9~  Nadeldrucker",
                                                       "~2~4 Nadeldrucker", "~H~P Laser Drucker"});
    d->insert(choice);
    return d;
}

std::unique_ptr<tui::Dialog> MakePlotModeDialog(tui::RadioButtons*& choice) {
    auto d = std::make_unique<tui::Dialog>(Rect(25, 5, 70, 17), "Auswahl");
    d->helpCtx = 42;
    d->insert(new tui::Button(Rect(5, 9, 15, 11), "~C~ancel", tui::cmCancel, tui::bfNormal));
    d->insert(new tui::Button(Rect(20, 9, 30, 11), "~O~K", tui::cmOK, tui::bfDefault));
    choice =
        new tui::RadioButtons(Rect(6, 2, 40, 7), {"~K~urve und Punkte zeigen", "~N~ur Kurve zeigen",
                                                  "Nur ~P~unkte zeigen", "Nur Punkte ~v~erbinden",
                                                  "K~u~rve und Punkte verbinden"});
    d->insert(choice);
    return d;
}

std::unique_ptr<tui::Dialog> MakePlotStyleDialog(tui::RadioButtons*& choice) {
    auto d = std::make_unique<tui::Dialog>(Rect(25, 5, 63, 14), "Grafikstil");
    d->helpCtx = hcPlotStyle;
    d->insert(new tui::Button(Rect(5, 6, 15, 8), "~C~ancel", tui::cmCancel, tui::bfNormal));
    d->insert(new tui::Button(Rect(20, 6, 30, 8), "~O~K", tui::cmOK, tui::bfDefault));
    choice = new tui::RadioButtons(Rect(6, 2, 35, 4), {"~K~lassisch", "~B~ericht"});
    d->insert(choice);
    return d;
}

bool SelectPlotStyle(tui::Program& program, GraphState& graph) {
    return Choose(program, MakePlotStyleDialog, graph.plotStyle);
}

void SelectOutputTarget(tui::Program& program, GraphState& graph) {
    // Done before the dialog is built, so a missing desktop or low memory also leaves the plot
    // going to the screen.
    graph.outputTarget = OutputScreen;
    Choose(program, MakeOutputTargetDialog, graph.outputTarget);
}

void SelectPlotMode(tui::Program& program, GraphState& graph) {
    Choose(program, MakePlotModeDialog, graph.plotMode);
}

} // namespace zor
