// The core of the windowing library on the headless screen.
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/frame/gadgets.h"
#include "platform/tui/frame/program.h"
#include "support/script_check.h"

#include <gtest/gtest.h>

#include <new>

using namespace zor::tui;

namespace {

class TestProgram : public Program {
  public:
    explicit TestProgram(Backend& b, std::vector<StatusDef> defs = {},
                         std::shared_ptr<Menu> menu = nullptr)
        : Program(b), defs_(std::move(defs)), menu_(std::move(menu)) {
        initViews();
    }
    // Every command that reaches the program, for the tests to look at.
    void handleEvent(Event& e) override {
        Program::handleEvent(e);
        if (e.what == evCommand) {
            commands.push_back(e.message.command);
            clearEvent(e);
        }
    }
    std::vector<Command> commands;

  protected:
    StatusLine* initStatusLine(Rect r) override {
        if (defs_.empty()) return nullptr;
        r.a.y = r.b.y - 1;
        return new StatusLine(r, defs_);
    }
    MenuBar* initMenuBar(Rect r) override {
        r.b.y = 1;
        return new MenuBar(r, menu_ ? menu_ : std::make_shared<Menu>());
    }

  private:
    std::vector<StatusDef> defs_;
    std::shared_ptr<Menu> menu_;
};

class CoreTest : public ::testing::Test {
  protected:
    void TearDown() override { zor::test::ExpectScriptReached(term); }
    void run() {
        try {
            program->run();
        } catch (const ScriptEnded&) {
        }
    }
    void check(std::function<void()> f) { term.pushCall(std::move(f)); }
    HeadlessBackend term{80, 25};
    std::unique_ptr<TestProgram> program;
};

// A selectable view that records what it gets and can refuse to let its dialog close.
class Probe : public View {
  public:
    explicit Probe(const Rect& r, bool refuse = false) : View(r), refuse(refuse) {
        options |= ofSelectable | ofFirstClick;
        eventMask |= evMouse;
    }
    bool valid(Command c) override {
        ++asked;
        return !(refuse && c != cmCancel && c != cmValid && c != cmReleasedFocus);
    }
    void handleEvent(Event& e) override {
        View::handleEvent(e);
        if (e.what & evMouse) {
            mouse.push_back(e.what);
            doubleClicks += e.mouse.doubleClick ? 1 : 0;
        }
    }
    bool refuse;
    int asked = 0;
    int doubleClicks = 0;
    std::vector<std::uint16_t> mouse;
};

} // namespace

TEST(Keys, AltKeysAndNames) {
    struct Case {
        char c;
        KeyCode code;
    } const cases[] = {{'x', 0x2D00}, {'X', 0x2D00}, {'A', 0x1E00}, {'E', 0x1200}, {'G', 0x2200},
                       {'Z', 0x2C00}, {'1', 0x7800}, {'9', 0x8000}, {'0', 0x8100}, {'?', kbNoKey}};
    for (const Case& c : cases) {
        EXPECT_EQ(AltKey(c.c), c.code) << c.c;
        if (c.code != kbNoKey) {
            EXPECT_EQ(AltKeyChar(c.code), std::toupper(static_cast<unsigned char>(c.c)));
        }
    }
    // The codes the menu table names.
    EXPECT_EQ(kbCtrlF3, 0x6000);
    EXPECT_EQ(kbCtrlF5, 0x6200);
    EXPECT_EQ(kbCtrlF8, 0x6500);
    EXPECT_EQ(kbAltF3, 0x6A00);
    EXPECT_EQ(kbShiftF1, 0x5400);
    EXPECT_EQ(kbShiftF2, 0x5500);
    EXPECT_EQ(kbShiftF6, 0x5900);
    EXPECT_EQ(kbF10, 0x4400);
    EXPECT_EQ(KeyName(kbShiftF6), "Shift-F6");
    EXPECT_EQ(KeyName(kbAltX), "Alt-X");
    EXPECT_EQ(KeyName(CtrlKey('y')), "Ctrl-Y");
}

TEST(Screen, DrawBufferAndFind) {
    DrawBuffer b(10);
    EXPECT_EQ(b.moveCStr(1, "~D~atei", 0x7470), 5);
    EXPECT_EQ(b[1].ch, U'D');
    EXPECT_EQ(b[1].attr, 0x74);
    EXPECT_EQ(b[2].attr, 0x70);
    EXPECT_EQ(CStrLen("~E~x~i~t"), 4);
    // Writing past the end is cut.
    EXPECT_EQ(b.moveStr(8, "abc", 0x07), 2);

    Screen s(20, 3);
    s.set(3, 1, {U'░', 0x71});
    s.set(4, 1, {U'X', 0x71});
    EXPECT_EQ(s.find("░X"), (Point{3, 1}));
    EXPECT_EQ(s.find("nothing"), (Point{-1, -1}));
    s.set(25, 1, {U'Y', 0}); // outside: ignored
    EXPECT_EQ(s.at(25, 1), Cell{});
}

TEST(Gadgets, FreeMemoryFormat) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } const cases[] = {{0, "        0"},
                       {123456, "   123456"},
                       {999999999, "999999999"},
                       {1000000000, "  976562K"},
                       {64ULL << 30, "67108864K"}};
    for (const Case& c : cases)
        EXPECT_EQ(HeapView::format(c.bytes), c.text) << c.bytes;
}

TEST_F(CoreTest, PalettesMapThroughTheOwners) {
    program = std::make_unique<TestProgram>(term);
    auto* blue = new Window(Rect(0, 0, 20, 8), "Blau", 1);
    auto* gray = new Window(Rect(30, 0, 50, 8), "Grau", 2);
    gray->palette = WindowPalette::Gray;
    auto* probe = new Probe(Rect(1, 1, 5, 2));
    blue->insert(probe);
    program->deskTop->insert(gray);
    program->deskTop->insert(blue);
    EXPECT_EQ(blue->frame->mapColor(2), 0x1F); // active frame
    EXPECT_EQ(blue->frame->mapColor(1), 0x17);
    EXPECT_EQ(gray->frame->mapColor(2), 0x7F);
    EXPECT_EQ(probe->mapColor(6), 0x1E); // the scroller text of a blue window
    EXPECT_EQ(probe->mapColor(9), kErrorAttr);
    auto* d = new Dialog(Rect(0, 0, 30, 8), "Dialog");
    program->deskTop->insert(d);
    EXPECT_EQ(d->frame->mapColor(2), 0x7F);
    EXPECT_EQ(d->mapColor(10), 0x20); // button normal
    // Changing the application palette at run time changes what is drawn.
    program->appPalette()[0] = 0x4E;
    program->flushScreen();
    EXPECT_EQ(term.attr(79, 20), 0x4E);
    program->setColorMode(ColorMode::Monochrome);
    EXPECT_EQ(d->frame->mapColor(2), 0x70);
}

TEST_F(CoreTest, WindowFrameShowsStateAndShadow) {
    program = std::make_unique<TestProgram>(term);
    auto* back = new Window(Rect(0, 0, 30, 10), "Hinten", 1);
    auto* front = new Window(Rect(40, 2, 70, 12), "Vorne", 2);
    program->deskTop->insert(back);
    program->deskTop->insert(front);
    program->flushScreen();
    EXPECT_EQ(term.text(0, 1, 30), "┌────────── Hinten ────────1─┐");
    EXPECT_NE(term.row(3).find("╔═[■]"), std::string::npos) << term.row(3);
    EXPECT_NE(term.row(3).find("2═[↑]═╗"), std::string::npos) << term.row(3);
    EXPECT_EQ(term.text(68, 12, 2), "─┘"); // the resize corner
    EXPECT_EQ(term.attr(69, 12), 0x1A);
    // The shadow: two columns right, one row below, dark.
    EXPECT_EQ(term.attr(70, 4), 0x08);
    EXPECT_EQ(term.attr(71, 13), 0x08);
    EXPECT_EQ(term.attr(42, 13), 0x08);
    EXPECT_EQ(term.attr(41, 13), 0x71);
    EXPECT_EQ(term.attr(70, 3), 0x71);
}

TEST_F(CoreTest, MouseDragsMovesAndResizesWindows) {
    program = std::make_unique<TestProgram>(term);
    auto* w = new Window(Rect(10, 5, 40, 15), "Fenster", 1);
    program->deskTop->insert(w);
    // Screen row = desktop row + 1.
    struct Drag {
        const char* what;
        Point from, to;
        Rect after;
    };
    const Drag drags[] = {
        {"by the title bar", {20, 6}, {25, 9}, Rect(15, 8, 45, 18)},
        {"the top not above the desktop", {20, 9}, {20, 0}, Rect(15, 0, 45, 10)},
        {"resized by the lower right corner", {44, 10}, {50, 12}, Rect(15, 0, 51, 12)},
        {"not below the minimum size", {50, 12}, {0, 0}, Rect(15, 0, 31, 6)},
    };
    for (const Drag& d : drags) {
        term.pushMouse(evMouseDown, d.from);
        term.pushMouse(evMouseMove, d.to);
        term.pushMouse(evMouseUp, d.to, 0);
        check([&] { EXPECT_EQ(w->getBounds(), d.after) << d.what; });
    }
    run();
}

TEST_F(CoreTest, CloseAndZoomIcons) {
    program = std::make_unique<TestProgram>(term);
    auto* w = new Window(Rect(10, 5, 40, 15), "Fenster", 1);
    program->deskTop->insert(w);
    // Pressed on the zoom icon, released beside it: nothing.
    term.pushMouse(evMouseDown, {36, 6});
    term.pushMouse(evMouseUp, {30, 6}, 0);
    check([&] { EXPECT_EQ(w->getBounds(), Rect(10, 5, 40, 15)); });
    term.pushClick({36, 6});
    check([&] { EXPECT_EQ(w->getBounds(), Rect(0, 0, 80, 23)); });
    term.pushClick({20, 1});
    term.pushMouse(evMouseDown, {20, 1}, mbLeftButton, true); // double click on the title
    term.pushMouse(evMouseUp, {20, 1}, 0);
    check([&] { EXPECT_EQ(w->getBounds(), Rect(10, 5, 40, 15)); });
    term.pushClick({13, 6});
    check([&] { EXPECT_TRUE(program->deskTop->windows().empty()); });
    run();
}

TEST_F(CoreTest, ClickSelectsAWindowBehind) {
    program = std::make_unique<TestProgram>(term);
    auto* a = new Window(Rect(0, 0, 30, 10), "A", 1);
    auto* b = new Window(Rect(20, 5, 60, 15), "B", 2);
    program->deskTop->insert(a);
    program->deskTop->insert(b);
    term.pushClick({5, 3});
    check([&] {
        EXPECT_EQ(program->deskTop->current, a);
        EXPECT_EQ(program->deskTop->children().back(), a); // brought to the front
    });
    run();
}

// An inactive window shows no close or zoom icon; a click where they would be only brings
// the window to the front.
TEST_F(CoreTest, ClickWhereAnInactiveWindowHasNoIconsOnlySelects) {
    const Point spots[] = {{3, 1}, {26, 1}}; // close and zoom icon places of window A
    for (Point spot : spots) {
        program = std::make_unique<TestProgram>(term);
        auto* a = new Window(Rect(0, 0, 30, 10), "A", 1);
        auto* b = new Window(Rect(20, 5, 60, 15), "B", 2);
        program->deskTop->insert(a);
        program->deskTop->insert(b);
        term.pushClick(spot);
        check([&] {
            ASSERT_EQ(program->deskTop->windows().size(), 2U) << spot.x;
            EXPECT_EQ(program->deskTop->current, a);
            EXPECT_EQ(a->getBounds(), Rect(0, 0, 30, 10)) << spot.x;
        });
        run();
    }
}

TEST_F(CoreTest, ModalDialogReturnsTheClosingCommand) {
    program = std::make_unique<TestProgram>(term);
    struct Case {
        std::function<void()> push;
        Command expected;
    } const cases[] = {
        {[&] { term.pushKey(kbEsc); }, cmCancel},
        {[&] { term.push(Event::command(cmYes)); }, cmYes},
        {[&] { term.push(Event::command(cmOK)); }, cmOK},
        {[&] { term.push(Event::command(cmClose)); }, cmCancel},
    };
    for (const Case& c : cases) {
        c.push();
        auto* d = new Dialog(Rect(10, 5, 40, 12), "Frage");
        d->insert(new Probe(Rect(2, 2, 10, 3)));
        EXPECT_EQ(program->execView(d), c.expected);
        EXPECT_EQ(d->owner, nullptr);
        EXPECT_EQ(program->topView(), program.get());
        delete d;
    }
}

TEST_F(CoreTest, RefusingControlKeepsTheDialogOpenWithTheFocus) {
    program = std::make_unique<TestProgram>(term);
    auto* d = new Dialog(Rect(10, 5, 50, 15), "Eingabe");
    auto* first = new Probe(Rect(2, 2, 10, 3));
    auto* second = new Probe(Rect(2, 4, 10, 5), true);
    auto* third = new Probe(Rect(2, 6, 10, 7), true);
    d->insert(first);
    d->insert(second);
    d->insert(third);
    EXPECT_EQ(d->current, first);
    term.push(Event::command(cmOK));
    check([&] {
        EXPECT_EQ(d->current, second); // the first that refused
        EXPECT_EQ(third->asked, 0);
        second->refuse = false;
        third->refuse = false;
    });
    term.push(Event::command(cmOK));
    EXPECT_EQ(program->execView(d), cmOK);
    // Cancel asks nobody.
    int asked = first->asked;
    term.pushKey(kbEsc);
    EXPECT_EQ(program->execView(d), cmCancel);
    EXPECT_EQ(first->asked, asked);
    delete d;
}

TEST_F(CoreTest, TabOrderSkipsWhatCannotBeSelected) {
    program = std::make_unique<TestProgram>(term);
    auto* d = new Dialog(Rect(10, 5, 50, 15), "Tab");
    Probe* p[4];
    for (int i = 0; i < 4; ++i)
        d->insert(p[i] = new Probe(Rect(2, 2 + i, 10, 3 + i)));
    p[2]->setState(sfDisabled, true);
    auto* text = new View(Rect(2, 7, 10, 8)); // not selectable
    d->insert(text);
    std::vector<View*> seen;
    auto note = [&] { seen.push_back(d->current); };
    term.pushKey(kbTab);
    check(note);
    term.pushKey(kbTab);
    check(note);
    term.pushKey(kbTab);
    check(note);
    term.pushKey(kbShiftTab, kbShift);
    check(note);
    term.pushKey(kbEsc);
    program->execView(d);
    EXPECT_EQ(seen, (std::vector<View*>{p[1], p[3], p[0], p[3]}));
    delete d;
}

TEST_F(CoreTest, StatusLineTakesTheFirstEnabledEntry) {
    const Command cmA = 1000, cmB = 1001, cmC = 1002;
    program = std::make_unique<TestProgram>(
        term, std::vector<StatusDef>{
                  {0,
                   0xFFFF,
                   {{"~F2~ Sichern", kbF2, cmA}, {"", kbF2, cmB}, {"~F3~ Laden", kbF3, cmC}}}});
    term.pushKey(kbF2);
    check([&] { program->disableCommand(cmA); });
    term.pushKey(kbF2);
    term.pushClick({2, 24});  // on the disabled "F2 Sichern": nothing
    term.pushClick({14, 24}); // "F3 Laden"
    check([&] {
        EXPECT_EQ(term.attr(1, 24), 0x78); // disabled, shortcut too
        EXPECT_EQ(term.attr(13, 24), 0x74);
    });
    run();
    EXPECT_EQ(program->commands, (std::vector<Command>{cmA, cmB, cmC}));
}

// F10 is the status line's menu key and also closes an open menu; other status keys do not
// act over a menu.
TEST_F(CoreTest, F10ClosesTheOpenMenu) {
    const Command cmA = 1000, cmB = 1001;
    auto menu = std::make_shared<Menu>();
    menu->items = {SubMenu("~E~ins", 1, {Item("~A~", cmA, kbNoKey, 2)})};
    program = std::make_unique<TestProgram>(
        term,
        std::vector<StatusDef>{
            {0, 0xFFFF, {{"~F2~ Plot", kbF2, cmB}, {"~F10~ Menü", kbF10, cmMenu}}}},
        menu);
    const std::vector<KeyCode> cases[] = {
        {kbF10, kbF10},          // bar active
        {kbF10, kbEnter, kbF10}, // box open
        {AltKey('E'), kbF10},    // box opened by its title's Alt key
        {kbF10, kbF2, kbEsc},    // another status key: nothing
    };
    for (const auto& keys : cases) {
        for (KeyCode k : keys)
            term.pushKey(k);
        check([&] {
            EXPECT_EQ(program->topView(), program.get()) << keys.size();
            EXPECT_TRUE(program->commands.empty());
        });
    }
    run();
}

// A click on the menu line beside the titles leaves the menu alone: the keys that follow
// go where they went before.
TEST_F(CoreTest, ClickBesideTheMenuTitlesDoesNothing) {
    const Command cmA = 1000;
    auto menu = std::make_shared<Menu>();
    menu->items = {SubMenu("~E~ins", 1, {Item("~A~", cmA, kbNoKey, 2)})};
    program = std::make_unique<TestProgram>(term, std::vector<StatusDef>{}, menu);
    term.pushClick({60, 0});
    check([&] { EXPECT_EQ(program->topView(), program.get()); });
    term.pushKey(kbEnter); // would open the box of an active bar
    check([&] {
        EXPECT_EQ(program->topView(), program.get());
        EXPECT_TRUE(program->commands.empty());
    });
    run();
}

TEST_F(CoreTest, MenuByMouseAndHotKeysInMenuOrder) {
    const Command cmOne = 1000, cmTwo = 1001, cmThree = 1002;
    auto menu = std::make_shared<Menu>();
    menu->items = {SubMenu("~E~rste", 1,
                           {Item("~E~ins", cmOne, kbF4, 2, "F4"), MenuItem::separator(),
                            Item("~Z~wei", cmTwo, kbF5, 3)}),
                   SubMenu("~Z~weite", 4, {Item("~D~rei", cmThree, kbF4, 5)})};
    program = std::make_unique<TestProgram>(term, std::vector<StatusDef>{}, menu);
    term.pushKey(kbF4); // the first entry in menu order with F4
    term.pushClick({3, 0});
    check([&] {
        EXPECT_NE(term.find("│ Eins  F4 │").y, -1) << term.dump();
        EXPECT_NE(term.find("├──────────┤").y, -1);
    });
    term.pushClick({4, 4}); // "Zwei"
    // Press on a title, drag into the box, release on an entry.
    term.pushMouse(evMouseDown, {10, 0});
    term.pushMouse(evMouseMove, {10, 2});
    term.pushMouse(evMouseUp, {10, 2}, 0);
    // A click beside the open box closes it without a command.
    term.pushClick({3, 0});
    term.pushClick({60, 20});
    check([&] { EXPECT_EQ(term.find("Eins").y, -1); });
    // Keyboard: Alt+letter opens the title, the letter chooses.
    term.pushKey(AltKey('E'));
    term.pushText("z");
    run();
    EXPECT_EQ(program->commands, (std::vector<Command>{cmOne, cmTwo, cmThree, cmTwo}));
}

TEST_F(CoreTest, MenuKeyboardNavigation) {
    const Command cmA = 1000, cmB = 1001, cmC = 1002, cmD = 1003;
    auto menu = std::make_shared<Menu>();
    menu->items = {SubMenu("~E~ins", 1,
                           {Item("~A~", cmA, kbNoKey, 2), MenuItem::separator(),
                            Item("~B~", cmB, kbNoKey, 3), Item("~G~esperrt", cmD, kbNoKey, 4)}),
                   SubMenu("~Z~wei", 5, {Item("~C~", cmC, kbNoKey, 6)})};
    program = std::make_unique<TestProgram>(term, std::vector<StatusDef>{}, menu);
    program->disableCommand(cmD);
    auto chosen = [&](std::initializer_list<KeyCode> keys) {
        for (KeyCode k : keys)
            term.pushKey(k);
    };
    chosen({kbF10, kbDown, kbDown, kbEnter});               // opens on A, Down skips the line: B
    chosen({kbF10, kbEnter, kbUp, kbUp, kbUp, kbEnter});    // Up wraps: disabled, B, A
    chosen({kbF10, kbLeft, kbEnter, kbEnter});              // Left wraps to the last title: C
    chosen({kbF10, kbEnter, kbEnd, kbEnter, kbEsc, kbEsc}); // Enter on a disabled entry: nothing
    chosen({AltKey('Z'), kbLeft, kbEnter}); // Left in a box goes to the title before
    check([&] { EXPECT_EQ(program->getHelpCtx(), 0); });
    run();
    EXPECT_EQ(program->commands, (std::vector<Command>{cmB, cmA, cmC, cmA}));
}

// As in the menu-driven programs users know: an entry's hot key works while a menu is open
// (F10 then Alt+X still quits), closing the menu; the first entry with the key decides.
TEST_F(CoreTest, HotKeysWorkWhileAMenuIsOpen) {
    const Command cmA = 1000, cmB = 1001, cmD = 1003;
    auto menu = std::make_shared<Menu>();
    menu->items = {
        SubMenu("~E~ins", 1, {Item("~A~", cmA, kbF3, 2), Item("~G~esperrt", cmD, kbF4, 4)}),
        SubMenu("~Z~wei", 5, {Item("~B~", cmB, AltKey('X'), 6), Item("~D~", cmA, kbF4, 7)})};
    program = std::make_unique<TestProgram>(term, std::vector<StatusDef>{}, menu);
    program->disableCommand(cmD);
    const struct {
        std::vector<KeyCode> keys;
        std::vector<Command> commands; // what arrives after the keys
    } cases[] = {
        {{kbF10, AltKey('X')}, {cmB}},           // bar active, no box open
        {{AltKey('E'), AltKey('X')}, {cmB}},     // box of another menu open
        {{AltKey('Z'), kbF3}, {cmA}},            // box open, hot key of another menu
        {{AltKey('E'), kbF4, kbEsc, kbEsc}, {}}, // first match disabled: nothing
    };
    for (const auto& c : cases) {
        for (KeyCode k : c.keys)
            term.pushKey(k);
        check([&] {
            EXPECT_EQ(program->commands, c.commands) << KeyName(c.keys.back());
            EXPECT_EQ(program->topView(), program.get()); // the menu is closed
            program->commands.clear();
        });
    }
    run();
}

TEST_F(CoreTest, DoubleClicks) {
    program = std::make_unique<TestProgram>(term);
    auto* w = new Window(Rect(0, 0, 40, 12), "Maus", 1);
    auto* p = new Probe(Rect(1, 1, 20, 5));
    w->insert(p);
    program->deskTop->insert(w);
    term.pushClick({5, 3});
    term.pushClick({5, 3}); // within the double-click time
    term.pushAdvance(1000);
    term.pushClick({5, 3}); // too late
    term.pushClick({6, 3}); // elsewhere
    run();
    EXPECT_EQ(p->doubleClicks, 1);
    EXPECT_EQ(std::count(p->mouse.begin(), p->mouse.end(), evMouseDown), 4);
}

TEST_F(CoreTest, AutoRepeatWhileTheButtonIsHeld) {
    // Like a scroll bar arrow: one step on the press, more while it stays down.
    struct Repeater : View {
        using View::View;
        void handleEvent(Event& e) override {
            if (e.what != evMouseDown) return;
            ++steps;
            while (mouseEvent(e, evMouseAuto))
                ++steps;
            clearEvent(e);
        }
        int steps = 0;
    };
    program = std::make_unique<TestProgram>(term);
    auto* r = new Repeater(Rect(0, 0, 5, 1));
    r->eventMask |= evMouse;
    program->deskTop->insert(r);
    term.pushMouse(evMouseDown, {1, 1});
    term.pushIdle(4); // each wait lasts until the next step: 400 ms (the delay), then 60 ms
    term.pushMouse(evMouseUp, {1, 1}, 0);
    term.pushIdle(3); // released: no more steps
    run();
    EXPECT_EQ(r->steps, 1 + 4);
}

// Idle processing runs once after the events that came, before the wait, and whenever a wait
// ends without an event; a program with nothing due waits without a timeout.
TEST_F(CoreTest, WaitsWithoutATimeoutAndRunsIdleAfterInput) {
    struct Counting : TestProgram {
        using TestProgram::TestProgram;
        void idle() override {
            ++idles;
            TestProgram::idle();
        }
        int idles = 0;
    };
    auto counting = std::make_unique<Counting>(term);
    Counting* p = counting.get();
    program = std::move(counting);
    term.pushKey(kbF3);
    term.pushKey(kbF4);
    term.pushCall([&] { EXPECT_EQ(p->idles, 3) << "before the first wait and after each key"; });
    term.pushKey(kbF3);
    term.pushCall([&] { EXPECT_EQ(p->idles, 5) << "after the call's timeout and after F3"; });
    run();
    EXPECT_EQ(term.lastTimeout, -1);
}

TEST_F(CoreTest, PutEventsArriveInOrderBeforeInput) {
    program = std::make_unique<TestProgram>(term);
    term.pushKey(kbF3);
    program->putEvent(Event::command(1000));
    program->putEvent(Event::command(1001));
    Event a, b, c;
    program->getEvent(a);
    program->getEvent(b);
    program->getEvent(c);
    EXPECT_EQ(a.message.command, 1000);
    EXPECT_EQ(b.message.command, 1001);
    EXPECT_EQ(c.what, evKeyDown);
}

TEST_F(CoreTest, LowMemoryWhileBuildingAView) {
    program = std::make_unique<TestProgram>(term);
    int reports = 0;
    program->lowMemoryHandler = [&] { ++reports; };
    View* v = program->buildView<View>([]() -> View* { throw std::bad_alloc(); });
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(reports, 1);
    struct Broken : View {
        using View::View;
        bool valid(Command c) override { return c != cmValid; }
    };
    EXPECT_EQ(program->buildView<View>([] { return new Broken(Rect(0, 0, 1, 1)); }), nullptr);
    View* ok = program->buildView<View>([] { return new View(Rect(0, 0, 1, 1)); });
    EXPECT_NE(ok, nullptr);
    delete ok;
}

TEST_F(CoreTest, ViewsAreClippedToTheirOwners) {
    program = std::make_unique<TestProgram>(term);
    auto* w = new Window(Rect(70, 18, 100, 30), "Rand", 1); // mostly off the desktop
    program->deskTop->insert(w);
    program->flushScreen();
    EXPECT_NE(term.row(19).find("╔"), std::string::npos);
    EXPECT_EQ(term.cell(70, 24).ch, U' '); // the bottom row is not the desktop's
}

TEST_F(CoreTest, SuspendAndResumeRepaint) {
    program = std::make_unique<TestProgram>(term);
    program->flushScreen();
    int shows = term.shows;
    program->suspend();
    program->resume();
    EXPECT_EQ(term.suspends, 1);
    EXPECT_EQ(term.resumes, 1);
    EXPECT_GT(term.shows, shows);
}

// Each program is the root of its own tree: its screen, its modal view, its command set.
TEST_F(CoreTest, TwoProgramsLiveSideBySide) {
    program = std::make_unique<TestProgram>(term);
    HeadlessBackend term2{60, 20};
    TestProgram other(term2);

    auto* w = new Window(Rect(0, 0, 30, 10), "Erstes", 1);
    EXPECT_EQ(w->root(), nullptr);
    program->disableCommand(1234);
    EXPECT_TRUE(w->commandEnabled(1234)) << "outside a tree every command is enabled";
    program->deskTop->insert(w);
    EXPECT_EQ(w->root(), program.get());
    EXPECT_FALSE(w->commandEnabled(1234));
    EXPECT_TRUE(program->commandEnabled(cmClose));
    EXPECT_TRUE(other.commandEnabled(1234));
    EXPECT_FALSE(other.commandEnabled(cmClose)) << "a window of the first closes nothing here";

    program->flushScreen();
    other.flushScreen();
    EXPECT_NE(term.find("Erstes").x, -1);
    EXPECT_EQ(term2.find("Erstes").x, -1);

    auto* d = new Dialog(Rect(0, 0, 30, 8), "Zweites");
    term2.pushCall([&] {
        EXPECT_EQ(other.topView(), d);
        EXPECT_EQ(program->topView(), program.get());
        EXPECT_NE(term2.find("Zweites").x, -1);
        EXPECT_EQ(term.find("Zweites").x, -1);
    });
    term2.pushKey(kbEsc);
    EXPECT_EQ(other.execView(d), cmCancel);
    delete d;
    EXPECT_EQ(other.topView(), &other);
    zor::test::ExpectScriptReached(term2);
}

// Commands enabled or disabled as a set tell the program of a change only where one of them
// changes, over the whole range of codes (the broadcasts' 0xFF00 and above included).
TEST_F(CoreTest, CommandSetTellsAChangeOnlyWhereACommandChanges) {
    program = std::make_unique<TestProgram>(term);
    program->takeCommandSetChanged();
    program->disableCommands(CommandSet{900, 0xFF40});
    EXPECT_TRUE(program->takeCommandSetChanged());
    program->disableCommands(CommandSet{900});
    EXPECT_FALSE(program->takeCommandSetChanged());
    EXPECT_FALSE(program->commandEnabled(0xFF40));
    program->enableCommands(CommandSet{0xFF40});
    EXPECT_TRUE(program->takeCommandSetChanged());
    EXPECT_TRUE(program->commandEnabled(0xFF40));
    EXPECT_FALSE(program->commandEnabled(900));
    program->enableCommands(CommandSet{0xFF40, 0xFFFF});
    EXPECT_FALSE(program->takeCommandSetChanged());
    EXPECT_TRUE(CommandSet{}.empty());
    EXPECT_FALSE(CommandSet{0xFFFF}.empty());
}

TEST_F(CoreTest, CommandSetFollowsTheSelectedWindow) {
    program = std::make_unique<TestProgram>(term);
    EXPECT_FALSE(program->commandEnabled(cmClose));
    auto* w = new Window(Rect(0, 0, 30, 10), "W", 1);
    program->deskTop->insert(w);
    EXPECT_TRUE(program->commandEnabled(cmClose));
    EXPECT_TRUE(program->commandEnabled(cmZoom));
    program->deskTop->destroy(w);
    EXPECT_FALSE(program->commandEnabled(cmClose));
    // A modal run restores the set it found.
    program->disableCommand(1234);
    auto* d = new Dialog(Rect(0, 0, 30, 8), "D");
    check([&] { program->enableCommand(1234); });
    term.pushKey(kbEsc);
    program->execView(d);
    delete d;
    EXPECT_FALSE(program->commandEnabled(1234));
}
