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
bool Choose(std::unique_ptr<tui::Dialog> (*make)(tui::RadioButtons*&), std::uint16_t& value) {
    tui::Program* app = tui::Program::application;
    if (!app || !app->deskTop) return false;
    tui::RadioButtons* choice = nullptr;
    std::unique_ptr<tui::Dialog> d;
    try {
        d = make(choice);
    } catch (const std::bad_alloc&) {
        tui::ReportLowMemory();
        return false;
    }
    choice->setValue(value);
    if (app->deskTop->execView(d.get()) == tui::cmCancel) return false;
    value = std::uint16_t(choice->value);
    return true;
}

} // namespace

std::unique_ptr<tui::Dialog> MakeOutputTargetDialog(tui::RadioButtons*& choice) {
    auto d = std::make_unique<tui::Dialog>(Rect(25, 5, 63, 16), "Auswahl");
    d->helpCtx = 42;
    d->insert(new tui::Button(Rect(5, 8, 15, 10), "~C~ancel", tui::cmCancel, tui::bfNormal));
    d->insert(new tui::Button(Rect(20, 8, 30, 10), "~O~K", tui::cmOK, tui::bfDefault));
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

bool SelectPlotStyle(GraphState& graph) {
    return Choose(MakePlotStyleDialog, graph.plotStyle);
}

void SelectOutputTarget(GraphState& graph) {
    graph.outputTarget = OutputScreen;
    Choose(MakeOutputTargetDialog, graph.outputTarget);
}

void SelectPlotMode(GraphState& graph) {
    Choose(MakePlotModeDialog, graph.plotMode);
}

} // namespace zor
