/*
 * Carries out the auxiliary commands by building a view and then either inserting it into the
 * desktop, where it stays open, or running it modally and deleting it. Views are made through the
 * program's buildView, and a null result ends the command without further action. File viewers
 * take their number from a window counter shared through the context. The colour and mouse dialogs
 * start from the program's present settings and write them back unless the user cancels.
 */
#include "app/auxiliary_commands.h"

#include "app/file_prompt.h"
#include "common/cp437.h"
#include "common/line_files.h"
#include "platform/sys/command_shell.h"
#include "platform/sys/editor_files.h"
#include "platform/tui/dialogs/mouse_dialog.h"
#include "platform/tui/dialogs/msgbox.h"
#include "platform/tui/editor/file_viewer.h"
#include "platform/tui/help/help_window.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/static_text.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace zor::app {

using namespace zor::literals;
using tui::Command;
using tui::Rect;

tui::EditWindow* OpenEditorWindow(tui::Program& program, tui::EditorDialogs& dialogs,
                                  const std::string& fileName, bool visible) {
    if (!program.deskTop) return nullptr;
    Rect r = program.deskTop->getExtent();
    auto* w = program.buildView<tui::EditWindow>(
        [&] { return new tui::EditWindow(r, fileName, dialogs); });
    if (!w) return nullptr;
    w->helpCtx = hcEditor;
    // Hidden before it is inserted, so that a window asked for as invisible does not first appear
    // on the desktop.
    if (!visible) w->hide();
    program.deskTop->insert(w);
    return w;
}

// Each item pairs a label with the number of the palette entry it edits, so a wrong number would
// recolour some other element. The numbers need not run on: the dialog group goes from 33 to 52
// and then takes 61.
std::vector<tui::ColorGroup> ColorGroups() {
    return {
        // The entry the desktop's background is drawn with (32 would be the frame of an
        // inactive dialog).
        {"Fläche"_cp, {{"Farbe"_cp, 1}}},
        {"Menüs"_cp,
         {{"Normal"_cp, 2},
          {"geschützt"_cp, 3},
          {"Kurzwahl"_cp, 4},
          {"Selektiert"_cp, 5},
          {"Selekt. geschützt"_cp, 6},
          {"Kurzw. selektiert"_cp, 7}}},
        {"Dialoge"_cp, {{"Rahmen/Hintergrd"_cp, 33},   {"Rahmen/Einträge"_cp, 34},
                        {"Scroll: Seite"_cp, 35},      {"Scroll: Einträge"_cp, 36},
                        {"Statischer Text"_cp, 37},    {"Label normal"_cp, 38},
                        {"Label selektiert"_cp, 39},   {"Label Kurzwahl"_cp, 40},
                        {"Schalter normal"_cp, 41},    {"Schalter standard"_cp, 42},
                        {"Schalter selekt."_cp, 43},   {"Schalter geschützt"_cp, 44},
                        {"Schalter Kurzwahl"_cp, 45},  {"Schalter Schatten"_cp, 46},
                        {"Cluster normal"_cp, 47},     {"Cluster selektiert"_cp, 48},
                        {"Cluster Kurzwahl"_cp, 49},   {"Eingabe normal"_cp, 50},
                        {"Eingabe selektiert"_cp, 51}, {"Eingabe Pfeil"_cp, 52},
                        {"Informationen"_cp, 61}}},
        {"Textfenster  "_cp,
         {{"Rahmen passiv"_cp, 8},
          {"Rahmen aktiv"_cp, 9},
          {"Rahmen Einträge"_cp, 10},
          {"Scroll: Seite"_cp, 11},
          {"Scroll: Einträge"_cp, 12},
          {"Text"_cp, 13}}},
    };
}

namespace {

// Expects the caller to have raised windowCounter already and uses its present value as the
// window's number: with the counter at 0, the first file viewed gets number 1.
void OpenViewer(AuxiliaryContext& ctx, const std::string& fileName, std::uint16_t helpCtx) {
    if (!ctx.program.deskTop) return;
    Rect r = ctx.program.deskTop->getExtent();
    int number = ctx.windowCounter;
    auto* w = ctx.program.buildView<tui::FileWindow>(
        [&] { return new tui::FileWindow(r, fileName, ctx.editorDialogs, number); });
    if (!w) return;
    w->helpCtx = helpCtx;
    ctx.program.deskTop->insert(w);
}

// Takes the dialog over: the unique_ptr deletes it when execView returns or throws, so the caller
// must not touch it afterwards. Commands that read the dialog after it closes hold their own
// pointer instead.
template <class D> void RunAndDelete(tui::Program& program, D* dialog) {
    std::unique_ptr<D> owned(dialog);
    program.execView(dialog);
}

} // namespace

void ViewFile(AuxiliaryContext& ctx, std::string_view pattern) {
    auto name = AskFileName(ctx.program, pattern, "Dateiname");
    if (!name) return;
    // Counted only once a name is there, so leaving the prompt without one uses up no window
    // number.
    ++ctx.windowCounter;
    OpenViewer(ctx, *name, hcFileViewer);
}

void EditFile(AuxiliaryContext& ctx, std::string_view pattern) {
    auto name = AskFileName(ctx.program, pattern, "Dateiname");
    if (!name) return;
    OpenEditorWindow(ctx.program, ctx.editorDialogs, *name, true);
}

void Documentation(AuxiliaryContext& ctx) {
    // Without the hook the bare name is used, which the system looks up in the current directory.
    std::string path = ctx.fileBesideProgram ? ctx.fileBesideProgram("ZOR.DOK") : "ZOR.DOK";
    if (!zor::IsReadableRegularFile(path)) {
        tui::MessageBox(ctx.program, "Kann die Programmdokumentation nicht laden.",
                        tui::mfError | tui::mfOKButton);
        return;
    }
    ++ctx.windowCounter;
    OpenViewer(ctx, path, hcDocumentation);
}

void ChangeDirectory(AuxiliaryContext& ctx) {
    auto* d = ctx.program.buildView<tui::ChDirDialog>(
        [] { return new tui::ChDirDialog(kSaveAsHistory); });
    if (!d) return;
    d->helpCtx = hcChangeDir;
    RunAndDelete(ctx.program, d);
}

// The order matters: the program lets go of the terminal before the hint is printed and the shell
// runs, and takes it back before anything is drawn again.
void ShellToDos(AuxiliaryContext& ctx) {
    ctx.program.suspend();
    // A Linux shell ends on "exit"; "EXIT" would be an unknown command there.
    std::fputs("Type exit to return...\n", stdout);
    // Buffered output could otherwise appear only after the shell has ended, too late to tell the
    // user how to return.
    std::fflush(stdout);
    zor::RunProgramAndWait(zor::ChooseShell());
    ctx.program.resume();
    // The shell has written over the screen, so the whole program is drawn anew.
    ctx.program.invalidate();
    ctx.program.drawView();
}

void ColorDialogCommand(AuxiliaryContext& ctx) {
    auto* d =
        ctx.program.buildView<tui::ColorDialog>([] { return new tui::ColorDialog(ColorGroups()); });
    if (!d) return;
    std::unique_ptr<tui::ColorDialog> owned(d);
    d->helpCtx = hcColorDialog;
    d->setPalette(ctx.program.appPalette());
    if (ctx.program.execView(d) == tui::cmCancel) return;
    // Assigns through the reference that appPalette returns, which changes the program's own
    // palette; the redraw after it brings the new colours to the views already open.
    ctx.program.appPalette() = d->palette();
    ctx.program.invalidate();
    ctx.program.drawView();
}

void MouseDialogCommand(AuxiliaryContext& ctx) {
    tui::Program& program = ctx.program;
    auto* d = program.buildView<tui::MouseDialog>([&] { return new tui::MouseDialog(program); });
    if (!d) return;
    std::unique_ptr<tui::MouseDialog> owned(d);
    d->helpCtx = hcMouseDialog;
    d->setReverseButtons(program.mouseReverse);
    if (program.execView(d) != tui::cmCancel) program.mouseReverse = d->reverseButtons();
}

tui::View* MakeHelpWindow(tui::Program& program, const std::string& helpFile,
                          std::uint16_t context) {
    zor::HelpFile file;
    if (!zor::HelpFile::Load(helpFile, file)) {
        tui::MessageBox(program, "Die Hilfedatei kann nicht geöffnet werden."_cp,
                        tui::mfError | tui::mfOKButton);
        return nullptr;
    }
    // Without a desktop the program's own size sets the limit. The window takes at most 78 x 20: a
    // room of 80 x 23 gives 78 x 20, one of 60 x 15 is filled completely.
    tui::Point room = program.deskTop ? program.deskTop->size : program.size;
    Rect r(0, 0, std::min(room.x, 78), std::min(room.y, 20));
    return new tui::HelpWindow(r, std::move(file), context);
}

void ShowHelpWindow(tui::Program& program, const std::string& helpFile, std::uint16_t context) {
    // MakeHelpWindow runs inside buildView and may return null after showing its own error box, so
    // nothing more is reported here.
    auto* w =
        program.buildView<tui::View>([&] { return MakeHelpWindow(program, helpFile, context); });
    if (!w) return;
    RunAndDelete(program, w);
}

} // namespace zor::app
