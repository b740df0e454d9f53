#include "app_fixture.h"
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/frame/dialog.h"

#include <gtest/gtest-spi.h>

#include <fstream>

using namespace zor;
using namespace zor::tui;
using namespace zor::literals;
using zor::test::AppTest;
using zor::test::Dispatched;

namespace {

// A window as the result and viewer windows will be: numbered from WindowCounter.
Window* OpenNumberedWindow(FitApplication& app, Rect r = Rect(0, 0, 30, 10)) {
    int n = ++app.shell.WindowCounter;
    auto* w = new Window(r, "Fenster " + std::to_string(n), n);
    app.deskTop->insert(w);
    return w;
}

// A window that refuses to close, as an editor whose save question got Cancel.
class StubbornWindow : public Window {
  public:
    using Window::Window;
    bool valid(Command c) override { return c != cmClose && c != cmQuit; }
};

} // namespace

TEST_F(AppTest, MenuBarAndStatusLineRows) {
    start();
    bool seen = false;
    check([&] {
        seen = true;
        EXPECT_EQ(row(0),
                  "  ≡  File  Berechnen  Grafik  Optionen" + std::string(33, ' ') + "12:34:56 ");
        std::string status = row(24);
        EXPECT_EQ(status.substr(0, status.find("Menü") + 6),
                  " Alt-X Exit  F1 Hilfe  F2 Edit-Save  Alt-F3 Close  F10 Menü ");
        // Shortcut letters red, normal text black on grey, disabled (F2 outside an editor)
        // dark grey.
        EXPECT_EQ(term.attr(1, 24), 0x74); // "Alt-X"
        EXPECT_EQ(term.attr(7, 24), 0x70); // "Exit"
        Point f2 = term.find("F2 Edit-Save");
        EXPECT_EQ(term.attr(f2.x, 24), 0x78);
        EXPECT_EQ(term.attr(2, 0), 0x74);  // "≡" is its own shortcut
        EXPECT_EQ(term.attr(6, 0), 0x70);  // "ile"
        EXPECT_EQ(term.attr(40, 5), 0x71); // desktop pattern
        EXPECT_EQ(term.cell(40, 5).ch, U'░');
        // The free-memory view: 9 columns right-aligned, ending one column from the edge.
        std::string mem = term.text(70, 24, 9);
        EXPECT_NE(mem.back(), ' ');
        EXPECT_EQ(term.text(79, 24, 1), " ");
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(seen);
}

std::string Pattern(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "░";
    return s;
}

TEST_F(AppTest, AboutBoxFirstThenTheDesktop) {
    int checks = 0;
    check([&] {
        ++checks;
        ASSERT_NE(term.find("Über ZOR").y, -1) << term.dump();
        EXPECT_NE(term.find("ZOR").y, -1);
        EXPECT_NE(term.find("Version 1.0").y, -1);
        EXPECT_NE(term.find("kleinsten Quadrate").y, -1);
        EXPECT_NE(term.find("OK").y, -1);
    });
    term.pushKey(kbEnter); // the default button
    FitApplication::Options o = quiet();
    o.showAbout = true;
    start(o); // the About box runs in the constructor
    EXPECT_EQ(checks, 1);
    check([&] {
        ++checks;
        for (int y = 1; y < 24; ++y)
            EXPECT_EQ(row(y), Pattern(80)) << "row " << y;
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(checks, 2);
}

struct MenuCase {
    std::vector<KeyCode> keys;
    std::vector<std::pair<std::string, std::string>> entries; // text, key text
};

TEST_F(AppTest, EveryMenuOpens) {
    const MenuCase cases[] = {
        {{kbF10, kbEnter}, {{"About", ""}, {"Clear desktop", ""}}},
        {{AltKey('F')},
         {{"Daten lesen", "F3"},
          {"Datei ansehen", ""},
          {"Datei editieren", ""},
          {"Daten Format", ""},
          {"Change Dir", ""},
          {"Dos Shell", ""},
          {"Exit", "Alt-X"}}},
        {{AltKey('B')},
         {{"Form der Funktion", "F4"},
          {"Speichern (Form der Funktion)", ""},
          {"Laden     (Form der Funktion)", ""},
          {"Ergebnis  (anzeigen)", ""},
          {"Ergebnis  (speichern)", ""},
          {"Einzelwerte berechnen", "F9"}}},
        {{AltKey('G')},
         {{"Zeigen", ""}, {"Format", "F7"}, {"Wohin", "F8"}, {"Schalter", "Ctrl-F8"}}},
        {{AltKey('O')},
         {{"Farben", ""},
          {"Maus", ""},
          {"Resize/move", "Ctrl-F5"},
          {"Zoom", "F5"},
          {"Next", "F6"},
          {"Previous", "Shift-F6"},
          {"Close", "Alt-F3"},
          {"Tile", ""},
          {"Cascade", ""},
          {"Dokumentation", "Sfift-F1"}}},
    };
    start();
    int checked = 0;
    for (const MenuCase& c : cases) {
        for (KeyCode k : c.keys)
            term.pushKey(k);
        check([&] {
            ++checked;
            int lastRow = 0;
            for (const auto& [text, key] : c.entries) {
                Point p = term.find("│ " + text);
                ASSERT_NE(p.y, -1) << text << "\n" << term.dump();
                EXPECT_GT(p.y, lastRow) << text; // in menu order
                lastRow = p.y;
                if (!key.empty()) {
                    EXPECT_NE(row(p.y).find(key + " │"), std::string::npos) << row(p.y);
                }
            }
        });
        term.pushKey(kbEsc);
        term.pushKey(kbEsc);
        check([&] { EXPECT_EQ(row(2), Pattern(80)) << "menu left open"; });
    }
    EXPECT_FALSE(run());
    EXPECT_EQ(checked, 5);
}

TEST_F(AppTest, DisabledEntriesAreGreyAndDoNothing) {
    start();
    // Without a handler for reading data its entry is grey and F3 does nothing.
    app->commands = CommandTable{};
    record({cmViewFile});
    term.pushKey(AltKey('F'));
    check([&] {
        Point p = term.find("Daten lesen");
        EXPECT_EQ(term.attr(p.x, p.y), 0x28) << "selected and disabled";
        // Viewing files has its handler: a normal entry.
        Point q = term.find("Datei ansehen");
        EXPECT_EQ(term.attr(q.x + 1, q.y), 0x70);
    });
    term.pushKey(kbEsc);
    term.pushKey(kbEsc);
    term.pushKey(kbF3);
    EXPECT_FALSE(run());
    EXPECT_TRUE(calls.empty());
}

TEST_F(AppTest, HotKeysDispatchWithTheirPatterns) {
    start();
    record({cmReadData, cmFunctionForm, cmSingleValues, cmGraphFormat, cmOutputTarget, cmPlotMode,
            cmViewFile, cmShellToDos, cmShowGraph, cmDocumentation, cmSaveForm, cmLoadForm,
            cmSaveResult});
    for (KeyCode k : {kbF3, kbF4, kbF9, kbF7, kbF8, kbCtrlF8, kbAltA, kbAltD, kbAltZ, kbShiftF1})
        term.pushKey(k);
    // Menu entries without keys: through the menu with their shortcut letters.
    term.pushKey(AltKey('B'));
    term.pushText("S");
    term.pushKey(AltKey('B'));
    term.pushText("L");
    EXPECT_FALSE(run());
    const std::vector<Dispatched> expected = {
        {cmReadData, "*.*"},  {cmFunctionForm, ""},  {cmSingleValues, ""},  {cmGraphFormat, ""},
        {cmOutputTarget, ""}, {cmPlotMode, ""},      {cmViewFile, ""},      {cmShellToDos, ""},
        {cmShowGraph, ""},    {cmDocumentation, ""}, {cmSaveForm, "*.zor"}, {cmLoadForm, "*.zor"}};
    EXPECT_EQ(calls, expected);
}

TEST_F(AppTest, AltETakesTheFirstEntryInMenuOrder) {
    start();
    record({cmEditFile, cmShowResult});
    term.pushKey(kbAltE);
    EXPECT_FALSE(run());
    EXPECT_EQ(calls, (std::vector<Dispatched>{{cmEditFile, ""}}));
}

TEST_F(AppTest, AltEStaysWithTheEditEntryWhileItIsDisabled) {
    start();
    record({cmShowResult});
    app->disableCommand(cmEditFile);
    term.pushKey(kbAltE);
    EXPECT_FALSE(run());
    EXPECT_TRUE(calls.empty());
}

TEST_F(AppTest, AltGOpensTheGrafikMenu) {
    start();
    record({cmSaveResult, cmShowGraph});
    term.pushKey(kbAltG);
    bool open = false;
    check([&] { open = term.find("│ Zeigen").y != -1; });
    term.pushKey(kbEsc);
    term.pushKey(kbEsc);
    // Through the menu it is reached: Berechnen, then "g".
    term.pushKey(AltKey('B'));
    term.pushText("g");
    EXPECT_FALSE(run());
    EXPECT_TRUE(open);
    EXPECT_EQ(calls, (std::vector<Dispatched>{{cmSaveResult, "*.erg"}}));
}

TEST_F(AppTest, F2SavesInAnEditorAndPlotsElsewhere) {
    start();
    record({cmShowGraph});
    bool saved = false;
    app->commands.add(cmSave, [&](CommandContext&) { saved = true; });
    term.pushKey(kbF2);                         // no editor: the plot
    term.pushKey(kbShiftF2);                    // no editor: nothing
    check([&] { app->enableCommand(cmSave); }); // as an active editor does
    term.pushKey(kbF2);
    EXPECT_FALSE(run());
    EXPECT_EQ(calls, (std::vector<Dispatched>{{cmShowGraph, ""}}));
    EXPECT_TRUE(saved);
}

TEST_F(AppTest, AltXQuitsAndShutDownRunsTheHooks) {
    start();
    std::vector<int> order;
    app->shutdownHooks.push_back([&] { order.push_back(1); });
    app->shutdownHooks.push_back([&] { order.push_back(2); });
    term.pushKey(kbAltX);
    EXPECT_TRUE(run());
    EXPECT_TRUE(order.empty());
    app.reset();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(AppTest, ACheckQueuedAfterAltXFailsTheTest) {
    start();
    bool ran = false;
    term.pushKey(kbAltX);
    check([&] { ran = true; });
    EXPECT_TRUE(run());
    EXPECT_FALSE(ran);
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        zor::test::ExpectScriptReached(term);
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("never reached: call"),
              std::string::npos);
    Event e;
    term.waitEvent(e, 0); // runs the check, so that the teardown finds the script done
}

TEST_F(AppTest, ExitThroughTheMenuAsksTheWindows) {
    start();
    auto* w = new StubbornWindow(Rect(0, 0, 30, 10), "Editor", 1);
    app->deskTop->insert(w);
    term.pushKey(kbAltX); // refused
    check([&] { EXPECT_NE(term.find("Editor").y, -1); });
    check([&] { app->deskTop->destroy(w); });
    term.pushKey(AltKey('F'));
    term.pushText("x");
    EXPECT_TRUE(run());
}

TEST_F(AppTest, StatusKeysDoNothingOverAModalDialog) {
    start();
    record({cmShowGraph, cmFunctionForm});
    term.pushKey(kbF10); // "≡", "About"
    term.pushKey(kbEnter);
    term.pushKey(kbEnter);
    term.pushKey(kbF2);   // muted: no plot over the dialog
    term.pushKey(kbAltX); // muted: no quitting over the dialog
    check([&] { EXPECT_NE(term.find("Über ZOR").y, -1); });
    term.pushKey(kbF1); // help still answers: no help file here
    check([&] { EXPECT_NE(term.find("Die Hilfedatei kann nicht geöffnet").y, -1); });
    term.pushKey(kbEnter); // the message box
    term.pushKey(kbEnter); // the About box
    term.pushKey(kbF2);    // now the plot
    EXPECT_FALSE(run());
    EXPECT_EQ(calls, (std::vector<Dispatched>{{cmShowGraph, ""}}));
}

TEST_F(AppTest, F1WithoutHelpFileTellsEachTime) {
    start();
    int shown = 0;
    for (int i = 0; i < 2; ++i) {
        term.pushKey(kbF1);
        check([&] {
            if (term.find("Die Hilfedatei kann nicht geöffnet").y != -1) ++shown;
        });
        term.pushKey(kbEnter);
        check([&] { EXPECT_EQ(term.find("Die Hilfedatei").y, -1) << "box stays"; });
    }
    EXPECT_FALSE(run());
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(app->shell.HelpInUse);
}

// A help file that is no regular file (a FIFO nobody writes) is opened like every other
// file: refused at once, never waited for.
TEST_F(AppTest, F1WithAHelpFileThatIsNoFileTellsAtOnce) {
    ASSERT_EQ(::mkfifo((dir / "ZOR.HLP").c_str(), 0600), 0);
    start();
    bool built = false;
    app->makeHelpWindow = [&](const std::string&, std::uint16_t) -> View* {
        built = true;
        return nullptr;
    };
    term.pushKey(kbF1);
    check([&] { EXPECT_NE(term.find("Die Hilfedatei kann nicht geöffnet").y, -1); });
    term.pushKey(kbEnter);
    EXPECT_FALSE(run());
    EXPECT_FALSE(built);
}

TEST_F(AppTest, F1OpensTheHelpWindowOnTheCurrentContext) {
    { std::ofstream(dir / "ZOR.HLP") << ".topic 0 Hilfe\n"; }
    start();
    std::vector<std::uint16_t> contexts;
    app->makeHelpWindow = [&](const std::string& file, std::uint16_t ctx) -> View* {
        EXPECT_EQ(file, (dir / "ZOR.HLP").string());
        contexts.push_back(ctx);
        return new Dialog(Rect(0, 0, 30, 8), "Hilfe");
    };
    term.pushKey(kbF1); // on the desktop: context 0
    check([&] {
        EXPECT_NE(term.find(" Hilfe ").y, -1);
        EXPECT_TRUE(app->shell.HelpInUse);
    });
    term.pushKey(kbF1); // inside help: no second window
    term.pushKey(kbEsc);
    term.pushKey(AltKey('B')); // "Form der Funktion" highlighted: context 33
    term.pushKey(kbF1);
    check([&] {
        // In front of the open menu box, where a dialog on the desktop would be.
        EXPECT_NE(row(1).find(" Hilfe "), std::string::npos) << term.dump();
        EXPECT_EQ(row(1).rfind("╔", 0), 0u) << row(1);
        EXPECT_EQ(row(2).find("Form der Funktion"), std::string::npos) << row(2);
        EXPECT_NE(row(2).find("F4 │"), std::string::npos) << row(2);
    });
    term.pushKey(kbEsc);
    term.pushKey(kbEsc);
    term.pushKey(kbEsc);
    EXPECT_FALSE(run());
    EXPECT_EQ(contexts, (std::vector<std::uint16_t>{0, 33}));
    EXPECT_FALSE(app->shell.HelpInUse);
}

TEST_F(AppTest, RightAndMiddleClicksAreIgnored) {
    start();
    record({cmShowGraph});
    Point file{5, 0};
    term.pushClick(file, mbRightButton);
    check([&] { EXPECT_EQ(term.find("Daten lesen").y, -1); });
    term.pushClick({2, 24}, mbRightButton); // "Alt-X" on the status line
    term.pushClick(file, mbMiddleButton);
    term.pushClick(file, mbLeftButton | mbRightButton);
    check([&] { EXPECT_EQ(term.find("Daten lesen").y, -1); });
    term.pushClick(file); // the left button opens it
    check([&] { EXPECT_NE(term.find("Daten lesen").y, -1); });
    term.pushKey(kbEsc);
    term.pushKey(kbEsc);
    term.pushClick({2, 24}); // left on "Alt-X" quits
    EXPECT_TRUE(run());
}

TEST_F(AppTest, ARightButtonGestureLeavesNoEvents) {
    start();
    term.pushMouse(evMouseDown, {20, 9}, mbRightButton);
    term.pushMouse(evMouseMove, {21, 9}, mbRightButton);
    term.pushIdle(4); // held long enough for auto-repeat
    term.pushMouse(evMouseUp, {21, 9}, 0);
    term.pushClick({22, 9});
    std::vector<std::uint16_t> mouse;
    try {
        for (;;) {
            Event e;
            app->getEvent(e);
            if (e.what & evMouse) mouse.push_back(e.what);
        }
    } catch (const ScriptEnded&) {
    }
    // Only the left click's press and release come through.
    EXPECT_EQ(mouse, (std::vector<std::uint16_t>{evMouseDown, evMouseUp}));
}

TEST_F(AppTest, ReversedButtonsLeaveAWorkingLeftButton) {
    start();
    app->mouseReverse = true;
    term.pushClick({5, 0}, mbRightButton); // the physical right button is now the left one
    check([&] { EXPECT_NE(term.find("Daten lesen").y, -1); });
    EXPECT_FALSE(run());
}

TEST_F(AppTest, ClearDesktopClosesAllAndRestartsNumbering) {
    start();
    check([&] {
        OpenNumberedWindow(*app);
        OpenNumberedWindow(*app);
        app->shell.ResultWindowOffset = {3, 2};
    });
    check([&] { EXPECT_EQ(app->deskTop->windows().size(), 2u); });
    term.pushKey(kbCtrlF3);
    check([&] {
        EXPECT_TRUE(app->deskTop->windows().empty());
        EXPECT_EQ(app->shell.WindowCounter, 0);
        EXPECT_EQ(app->shell.ResultWindowOffset.x, 0);
        EXPECT_EQ(app->shell.ResultWindowOffset.y, 0);
        Window* w = OpenNumberedWindow(*app);
        EXPECT_EQ(w->number, 1);
    });
    EXPECT_FALSE(run());
}

TEST_F(AppTest, ClearDesktopRefusedClosesNothingButRestartsNumbering) {
    start();
    check([&] {
        OpenNumberedWindow(*app);
        app->deskTop->insert(
            new StubbornWindow(Rect(5, 5, 40, 15), "Editor", ++app->shell.WindowCounter));
        OpenNumberedWindow(*app);
    });
    term.pushKey(kbF10);
    term.pushKey(kbEnter);
    term.pushText("c"); // "~C~lear desktop"
    check([&] {
        EXPECT_EQ(app->deskTop->windows().size(), 3u);
        EXPECT_EQ(app->shell.WindowCounter, 0);
    });
    EXPECT_FALSE(run());
}

TEST_F(AppTest, WindowNumbersShowAndAltDigitSelects) {
    start();
    Window* first = nullptr;
    check([&] {
        first = OpenNumberedWindow(*app, Rect(0, 0, 30, 10));
        OpenNumberedWindow(*app, Rect(35, 5, 70, 15));
    });
    check([&] {
        // The active window has the double frame with its number before the zoom icon.
        EXPECT_NE(row(6).find("═2═[↑]═╗"), std::string::npos) << row(6);
        EXPECT_NE(row(1).find("─1─┐"), std::string::npos) << row(1);
    });
    term.pushKey(AltKey('1'));
    check([&] {
        EXPECT_EQ(app->deskTop->current, first);
        EXPECT_NE(row(1).find("[■]"), std::string::npos) << row(1);
    });
    EXPECT_FALSE(run());
}

TEST_F(AppTest, TileAndCascadeCoverTheDesktop) {
    start();
    std::vector<Window*> w;
    check([&] {
        for (int i = 0; i < 3; ++i)
            w.push_back(OpenNumberedWindow(*app, Rect(i, i, 30 + i, 10 + i)));
    });
    term.pushKey(AltKey('O'));
    term.pushText("t");
    check([&] {
        // Desktop 80x23. Two columns; the front window (3) at the top left alone, the
        // others in the right column.
        EXPECT_EQ(w[2]->getBounds(), Rect(0, 0, 40, 23));
        EXPECT_EQ(w[1]->getBounds(), Rect(40, 0, 80, 11));
        EXPECT_EQ(w[0]->getBounds(), Rect(40, 11, 80, 23));
    });
    term.pushKey(AltKey('O'));
    term.pushText("c");
    check([&] {
        EXPECT_EQ(w[0]->getBounds(), Rect(0, 0, 80, 23));
        EXPECT_EQ(w[1]->getBounds(), Rect(1, 1, 80, 23));
        EXPECT_EQ(w[2]->getBounds(), Rect(2, 2, 80, 23));
    });
    EXPECT_FALSE(run());
}

TEST_F(AppTest, WindowCommandsFromTheKeyboard) {
    start();
    std::vector<Window*> w;
    check([&] {
        w.push_back(OpenNumberedWindow(*app, Rect(0, 0, 30, 10)));
        w.push_back(OpenNumberedWindow(*app, Rect(10, 5, 40, 15)));
    });
    term.pushKey(kbF6); // next: window 1 comes forward
    check([&] { EXPECT_EQ(app->deskTop->current, w[0]); });
    term.pushKey(kbShiftF6);
    check([&] { EXPECT_EQ(app->deskTop->current, w[1]); });
    term.pushKey(kbF5); // zoom
    check([&] { EXPECT_EQ(w[1]->getBounds(), Rect(0, 0, 80, 23)); });
    term.pushKey(kbF5);
    check([&] { EXPECT_EQ(w[1]->getBounds(), Rect(10, 5, 40, 15)); });
    term.pushKey(kbCtrlF5); // move right twice, grow by one row, keep
    term.pushKey(kbRight);
    term.pushKey(kbRight);
    term.pushKey(kbDown, kbShift);
    term.pushKey(kbEnter);
    check([&] { EXPECT_EQ(w[1]->getBounds(), Rect(12, 5, 42, 16)); });
    term.pushKey(kbCtrlF5); // moved, then undone with Escape
    term.pushKey(kbLeft);
    term.pushKey(kbEsc);
    check([&] { EXPECT_EQ(w[1]->getBounds(), Rect(12, 5, 42, 16)); });
    term.pushKey(kbAltF3);
    check([&] {
        EXPECT_EQ(app->deskTop->windows().size(), 1u);
        EXPECT_EQ(app->deskTop->current, w[0]);
    });
    term.pushKey(kbAltF3);
    check([&] {
        EXPECT_TRUE(app->deskTop->windows().empty());
        EXPECT_FALSE(app->commandEnabled(cmClose));
    });
    EXPECT_FALSE(run());
}

TEST_F(AppTest, SmallTerminalGetsANotice) {
    HeadlessBackend small(80, 24);
    bool noticed = false;
    small.pushCall([&] { noticed = small.find("Terminal ist kleiner").y != -1; });
    small.pushKey(kbEnter);
    small.pushCall([&] { EXPECT_EQ(small.row(23).substr(0, 11), " Alt-X Exit"); });
    small.pushKey(kbAltX);
    FitApplication a(small, quiet());
    a.run();
    EXPECT_TRUE(noticed);
    zor::test::ExpectScriptReached(small);
}

// A terminal made smaller than 80 x 25 while zor runs gets the same notice, once a run.
TEST_F(AppTest, ASmallerTerminalLaterGetsTheNoticeOnce) {
    auto noticeShown = [&] { return term.find("Terminal ist kleiner").y != -1; };
    start();
    term.pushIdle();
    check([&] { EXPECT_FALSE(noticeShown()); });
    term.pushResize(70, 20);
    term.pushIdle();
    check([&] { EXPECT_TRUE(noticeShown()) << term.dump(); });
    term.pushKey(kbEnter);
    check([&] { EXPECT_FALSE(noticeShown()); });
    term.pushResize(80, 25);
    term.pushResize(60, 24);
    term.pushIdle();
    check([&] { EXPECT_FALSE(noticeShown()) << "once is enough"; });
    EXPECT_FALSE(run());

    // Started small: the start-up notice was the one.
    term = HeadlessBackend(80, 24);
    term.pushKey(kbEnter);
    term.pushResize(70, 20);
    term.pushIdle();
    check([&] { EXPECT_FALSE(noticeShown()); });
    start();
    EXPECT_FALSE(run());
}

TEST_F(AppTest, TinyTerminalsClipAndKeepWorking) {
    const Point sizes[] = {{1, 1}, {20, 5}, {40, 10}, {79, 24}};
    for (Point s : sizes) {
        HeadlessBackend t(s.x, s.y);
        bool titleSeen = false;
        t.pushCall([&] { titleSeen = t.find("Information").y != -1 || s.y < 9; });
        t.pushKey(kbEnter); // the notice
        t.pushKey(kbEnter); // the About box
        for (KeyCode k : {AltKey('F'), kbEsc, kbEsc, AltKey('O'), kbRight, kbEsc, kbEsc, kbF1})
            t.pushKey(k);
        t.pushKey(kbEnter);
        t.pushKey(kbAltX);
        FitApplication::Options o = quiet();
        o.showAbout = true;
        FitApplication a(t, o);
        a.run();
        EXPECT_TRUE(titleSeen) << s.x << "x" << s.y;
        zor::test::ExpectScriptReached(t);
    }
}

TEST_F(AppTest, ClockTicksInIdleTime) {
    start();
    term.pushIdle();
    term.pushAdvance(2000);
    term.pushIdle();
    check([&] { EXPECT_EQ(term.text(71, 0, 8), "12:34:58"); });
    EXPECT_FALSE(run());
}

// An idle program wakes once a second, just after the second has begun, for its clock, and not
// at all while the clock is not shown.
TEST_F(AppTest, IdleWaitsUntilTheClocksNextSecond) {
    start();
    term.pushIdle();
    check([&] { EXPECT_EQ(term.lastTimeout, 1000 + 5); });
    term.pushCall([&] { app->clock->hide(); });
    term.pushIdle();
    check([&] { EXPECT_EQ(term.lastTimeout, -1); });
    EXPECT_FALSE(run());
}

TEST_F(AppTest, ResizeReflowsTheDesktop) {
    start();
    term.pushResize(100, 30);
    check([&] {
        EXPECT_EQ(term.text(91, 0, 8), "12:34:56");
        EXPECT_EQ(row(29).substr(0, 11), " Alt-X Exit");
        EXPECT_EQ(row(28), Pattern(100));
        EXPECT_EQ(app->deskTop->getBounds(), Rect(0, 1, 100, 29));
    });
    EXPECT_FALSE(run());
}

// A terminal made tiny for a moment and then big again gives every view its size back: the
// clock and the free-memory figure are not cut, a window or dialog is not shrunk for good.
TEST_F(AppTest, ShrinkingTheTerminalAndBackKeepsTheSizes) {
    start();
    auto* w = new tui::Window(app->deskTop->getExtent(), "Fenster", 1);
    app->deskTop->insert(w);
    auto* d = new tui::Dialog(tui::Rect(10, 3, 60, 15), "Dialog");
    app->deskTop->insert(d);
    term.pushResize(5, 3);
    term.pushResize(80, 25);
    check([&] {
        EXPECT_EQ(app->clock->getBounds(), tui::Rect(71, 0, 80, 1));
        EXPECT_EQ(app->heap->getBounds(), tui::Rect(70, 24, 79, 25));
        EXPECT_EQ(term.text(71, 0, 8), "12:34:56");
        EXPECT_EQ(d->getBounds(), tui::Rect(10, 3, 60, 15));
        EXPECT_EQ(w->getBounds(), app->deskTop->getExtent()); // full size, not beyond
    });
    EXPECT_FALSE(run());
}
