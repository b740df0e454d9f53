/*
 * Puts together the running program on top of the tui Program base and turns its events into
 * commands. The constructor builds the views, fills the handler table and only then sets which
 * commands are enabled, since that is read from the table. After that an event passes through
 * getEvent, where help is taken out, and handleEvent, which looks up what Program left over and
 * runs the handler. The handlers reach the data through the public state member, and idle keeps
 * the clock, the free-memory view and the postponed size notice going.
 */
#include "app/fit_application.h"

#include "app/auxiliary_commands.h"
#include "app/file_beside_program.h"
#include "app/settings_file.h"
#include "common/cp437.h"
#include "common/line_files.h"
#include "graph/ui/choice_dialogs.h"
#include "graph/ui/graph_export.h"
#include "graph/ui/graphics_mode.h"
#include "platform/tui/dialogs/msgbox.h"
#include "platform/tui/editor/file_viewer.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/static_text.h"

namespace zor {

using namespace tui;
using namespace zor::literals;

std::shared_ptr<Menu> MakeMainMenu() {
    auto menu = std::make_shared<Menu>();
    menu->items = {
        SubMenu("~≡~"_cp, 1,
                {
                    Item("~A~bout", cmAboutBox, kbNoKey, 2),
                    Item("~C~lear desktop", cmClearDesktop, kbCtrlF3, 3),
                }),
        SubMenu("~F~ile", 4,
                {
                    Item("Daten ~l~esen", cmReadData, kbF3, 5, "F3"),
                    Item("Datei ~a~nsehen", cmViewFile, kbAltA, 6),
                    Item("Datei ~e~ditieren", cmEditFile, kbAltE, 6),
                    Item("Daten ~F~ormat", cmDataFormat, kbNoKey, 7),
                    Item("~C~hange Dir", cmChangeDirectory, kbNoKey, 10),
                    MenuItem::separator(),
                    Item("~D~os Shell", cmShellToDos, kbAltD, 11),
                    Item("E~x~it", cmQuit, kbAltX, 12, "Alt-X"),
                }),
        SubMenu("~B~erechnen", 32,
                {
                    Item("~F~orm der Funktion", cmFunctionForm, kbF4, 33, "F4"),
                    Item("Ge~w~ichtung", cmWeighting, kbNoKey, 92),
                    MenuItem::separator(),
                    Item("~S~peichern (Form der Funktion)", cmSaveForm, kbNoKey, 34),
                    Item("~L~aden     (Form der Funktion)", cmLoadForm, kbNoKey, 35),
                    Item("~E~rgebnis  (anzeigen)", cmShowResult, kbAltE, 36),
                    Item("Er~g~ebnis  (speichern)", cmSaveResult, kbAltG, 37),
                    Item("S~t~atistik (anzeigen)", cmShowStatistics, kbNoKey, 90),
                    Item("Statisti~k~ (speichern)", cmSaveStatistics, kbNoKey, 91),
                    Item("~R~esiduen  (anzeigen)", cmShowResiduals, kbNoKey, 93),
                    MenuItem::separator(),
                    Item("Ein~z~elwerte berechnen", cmSingleValues, kbF9, 38, "F9"),
                }),
        SubMenu("~G~rafik", 39,
                {
                    Item("~Z~eigen", cmShowGraph, kbAltZ, 40),
                    Item("~F~ormat", cmGraphFormat, kbF7, 41, "F7"),
                    Item("~W~ohin", cmOutputTarget, kbF8, 42, "F8"),
                    Item("~S~chalter", cmPlotMode, kbCtrlF8, 42, "Ctrl-F8"),
                    Item("~E~xportieren...", cmExportGraph, kbNoKey, hcExportGraph),
                }),
        SubMenu("~O~ptionen", 13,
                {
                    Item("~F~arben", cmColorDialog, kbNoKey, 22),
                    Item("~M~aus", cmMouseDialog, kbNoKey, 21),
                    Item("~G~rafikstil", cmPlotStyle, kbNoKey, hcPlotStyle),
                    MenuItem::separator(),
                    Item("~R~esize/move", cmResize, kbCtrlF5, 14, "Ctrl-F5"),
                    Item("~Z~oom", cmZoom, kbF5, 15, "F5"),
                    Item("~N~ext", cmNext, kbF6, 18, "F6"),
                    Item("~P~revious", cmPrev, kbShiftF6, 19, "Shift-F6"),
                    Item("C~l~ose", cmClose, kbAltF3, 20, "Alt-F3"),
                    Item("~T~ile", cmTile, kbNoKey, 16),
                    Item("~C~ascade", cmCascade, kbNoKey, 17),
                    MenuItem::separator(),
                    Item("~D~okumentation", cmDocumentation, kbShiftF1, 23, "Sfift-F1"),
                }),
    };
    return menu;
}

std::vector<StatusDef> MakeStatusDefs() {
    return {StatusDef{0,
                      0xFFFF,
                      {
                          {"~Alt-X~ Exit", kbAltX, cmQuit},
                          {"~F1~ Hilfe", kbF1, cmShowHelp},
                          {"~F2~ Edit-Save", kbF2, cmSave},
                          {"", kbShiftF2, cmSaveAs},
                          {"Alt-F3 Close", kbAltF3, cmClose},
                          {"~F10~ Menü"_cp, kbF10, cmMenu},
                          {"", kbF2, cmShowGraph},
                      }}};
}

std::string AboutText() {
    // The literal is broken before Anpassung because a hex escape takes in all hex digits that
    // follow: \x03A would be one character, 0x3A. The five lines, the longest 39 characters, fit
    // the 40 by 5 text area in aboutBox.
    return "\x03ZOR\r\x03Version " ZOR_VERSION "\r\r\x03"
           "Anpassung einer Funktion an Messdaten\r\x03"
           "nach der Methode der kleinsten Quadrate"_cp;
}

FitApplication::FitApplication(Backend& backend, Options options) : Program(backend) {
    // Called from this body because virtual calls made while the Program base is still being
    // constructed would reach Program's own versions and not the overrides of this class.
    initViews();
    lowMemoryHandler = [this] { ReportLowMemory(*this); };
    editorMessages_ = std::make_unique<app::EditorMessage>(*this);
    state.data.dataTable.maxRecords = options.maxRecords;
    // The statistics, residuals and proven digits windows take the fit's design values.
    state.fit.keepDesign = true;

    // The editor enables these while an editor window is active.
    disableCommands(CommandSet{cmCut, cmCopy, cmPaste, cmUndo, cmClear, cmSave, cmSaveAs, cmFind,
                               cmReplace, cmSearchAgain});
    // The table has to be full before updateCommandStates below, which disables each program
    // command that has no handler.
    RegisterAllCommands(commands);
    state.graph.plotStyle = app::StartPlotStyle();
    InstallAuxiliaryHooks(*this);
    updateCommandStates();

    graphics_ = std::make_unique<GraphicsMode>(*this);
    // A throw here leaves the object unconstructed, so ~FitApplication and its hooks do not run;
    // the members made so far are still destroyed, and main prints the text.
    if (!graphics_->registerDrivers())
        throw StartupFailure("zor: die Grafiktreiber lassen sich nicht anmelden");
    shutdownHooks.push_back([this] { graphics_->release(); });

    // Nine columns at the right end of the top row: an extent of (0,0)-(80,25) gives
    // (71,0)-(80,1).
    Rect r = getExtent();
    r.a.x = r.b.x - 9;
    r.b.y = r.a.y + 1;
    clock = new ClockView(r);
    insert(clock);
    clock->update();

    // Nine columns of the bottom row, one column short of the right edge: (70,24)-(79,25) for the
    // same extent.
    r = getExtent();
    r.b.x -= 1;
    r.a.x = r.b.x - 9;
    r.a.y = r.b.y - 1;
    heap = new HeapView(r);
    insert(heap);
    heap->update();

    smallNoticeWanted_ = options.smallScreenNotice;
    smallScreenNotice();
    if (options.showAbout) aboutBox();
    if (options.openDocumentation) dispatch(cmDocumentation);
}

FitApplication::~FitApplication() {
    // Runs while all members still exist; graphics_, which the constructor's hook uses, is
    // destroyed only after this body.
    for (auto& hook : shutdownHooks)
        hook();
}

void FitApplication::updateCommandStates() {
    for (Command c : kProgramCommands) {
        if (commands.has(c))
            enableCommand(c);
        else
            disableCommand(c);
    }
    enableCommand(cmShowHelp); // handled in the event fetch
}

MenuBar* FitApplication::initMenuBar(Rect r) {
    r.b.y = r.a.y + 1;
    return new MenuBar(r, MakeMainMenu());
}

StatusLine* FitApplication::initStatusLine(Rect r) {
    r.a.y = r.b.y - 1;
    return new StatusLine(r, MakeStatusDefs());
}

Palette FitApplication::getPalette() const {
    return Program::getPalette();
}

// The buttons are compared for equality, not tested as a bit, so a press that reports the left
// button together with another is dropped too.
void FitApplication::filterEvent(Event& event) {
    // Only the left button does anything (after the optional swap).
    if (event.what == evMouseDown && event.mouse.buttons != mbLeftButton) event.what = evNothing;
}

void FitApplication::getEvent(Event& event) {
    Program::getEvent(event);
    // Help is taken at the fetch so that it works in whatever loop gets its events here, not only
    // where handleEvent is reached. While HelpInUse is set the command passes through, so help
    // cannot open on top of itself.
    if (event.what == evCommand && event.message.command == cmShowHelp && !shell.HelpInUse)
        showHelp(event);
}

void FitApplication::showHelp(Event& event) {
    shell.HelpInUse = true;
    // Clears the flag on every way out, the early return and an exception included; left set, it
    // would block help for the rest of the run.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{shell.HelpInUse};
    std::uint16_t ctx = getHelpCtx();
    std::string path = FileBesideProgram("ZOR.HLP");
    // Like every other file: a regular one only, and nothing that could wait for a writer.
    if (!IsReadableRegularFile(path)) {
        MessageBox(*this, "Die Hilfedatei kann nicht geöffnet werden."_cp, mfError | mfOKButton);
        return; // the event stays; nobody handles 117 after the fetch
    }
    if (makeHelpWindow) {
        if (View* w = buildView<View>([&] { return makeHelpWindow(path, ctx); })) {
            execView(w);
            // A window that still has an owner after the modal run must go through it, so that the
            // owner keeps no pointer to a deleted view.
            if (w->owner)
                w->owner->destroy(w);
            else
                delete w;
        }
    }
    // Reached also when no factory is set or no window could be built: the command counts as
    // handled and does not go on to handleEvent.
    clearEvent(event);
}

void FitApplication::smallScreenNotice() {
    smallNoticeDue_ = false;
    // 80x25 itself is enough; 80x24 brings the notice. On a large screen the wish stays set, so a
    // later shrink can still bring it.
    if (!smallNoticeWanted_ || (size.x >= 80 && size.y >= 25)) return;
    // Cleared before the box opens, so that an idle call while it is up cannot open a second one.
    smallNoticeWanted_ = false;
    MessageBox(*this,
               "\x03"
               "Das Terminal ist kleiner als 80 x 25 Zeichen.\r"
               "Die größten Dialoge brauchen 25 Zeilen; was nicht passt, wird abgeschnitten."_cp,
               mfInformation | mfOKButton);
}

void FitApplication::handleEvent(Event& event) {
    if (event.what == evBroadcast && event.message.command == cmScreenResized &&
        smallNoticeWanted_ && (size.x < 80 || size.y < 25))
        smallNoticeDue_ = true; // not from inside the resize: when next idle
    Program::handleEvent(event);
    // Program has had the event first; only a command it left uncleared arrives here. The number
    // is copied out before the event is cleared, and a disabled command is swallowed without
    // running.
    if (event.what == evCommand && commands.has(event.message.command)) {
        Command c = event.message.command;
        clearEvent(event);
        if (commandEnabled(c)) commands.run(c, *this);
    }
}

// Makes no commandEnabled test of its own, unlike handleEvent.
bool FitApplication::dispatch(Command c) {
    return commands.run(c, *this);
}

void FitApplication::idle() {
    Program::idle();
    if (clock) clock->update();
    if (heap) heap->update();
    if (smallNoticeDue_) smallScreenNotice();
}

int FitApplication::idleWaitMs() {
    return clock && clock->shown() ? clock->msToNextSecond() : -1;
}

void FitApplication::aboutBox() {
    Dialog* d = buildView<Dialog>([] {
        auto* dlg = new Dialog(Rect(0, 0, 46, 11), "Über ZOR"_cp);
        dlg->options |= ofCentered;
        dlg->helpCtx = 2;
        dlg->insert(new StaticText(Rect(3, 2, 43, 7), AboutText()));
        dlg->insert(new Button(Rect(18, 8, 28, 10), "O~K~", cmOK, bfDefault));
        return dlg;
    });
    if (!d) return;
    execView(d);
    delete d;
}

void FitApplication::clearDesktop() {
    // valid(cmClose) is asked before anything is destroyed, so one refusal keeps all windows.
    if (deskTop && deskTop->valid(cmClose)) {
        for (View* w : deskTop->windows())
            deskTop->destroy(w);
    }
    shell.WindowCounter = 0;
    shell.ResultWindowOffset.x = 0;
    shell.ResultWindowOffset.y = 0;
}

void FitApplication::tile() {
    if (deskTop) deskTop->tile(deskTop->getExtent());
}

void FitApplication::cascade() {
    if (deskTop) deskTop->cascade(deskTop->getExtent());
}

void RegisterShellCommands(CommandTable& table) {
    table.add(cmAboutBox, [](CommandContext& c) { c.app.aboutBox(); });
    table.add(cmClearDesktop, [](CommandContext& c) { c.app.clearDesktop(); });
    table.add(tui::cmTile, [](CommandContext& c) { c.app.tile(); });
    table.add(tui::cmCascade, [](CommandContext& c) { c.app.cascade(); });
}

} // namespace zor
