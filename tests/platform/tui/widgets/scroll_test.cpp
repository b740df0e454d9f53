/*
 * Checks that a list or scroller and its scroll bars stay in step, whichever of them the user
 * moves. Keys and mouse events go through a dialog: the list's focused item or the scroller's
 * delta changes, and the bar's value must match. Events and checks are queued and then played in
 * order by run(), with kbEsc at the end to close the dialog. ScrollBarTest calls the bar directly,
 * without a dialog or events.
 */
#include "platform/tui/dialog_fixture.h"
#include "platform/tui/widgets/list_viewer.h"
#include "platform/tui/widgets/scroll_bar.h"

namespace zor::tui::test {
namespace {

// Gives each test a list of 50 items with a vertical bar, already placed on the screen. A test
// queues its events and checks and must end with finish(), which plays them. bar and list point to
// views inserted into d, so they must not be used after d is reset.
class ScrollTest : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        d = std::make_unique<Dialog>(Rect(0, 0, 50, 16), "Liste");
        bar = new ScrollBar(Rect(30, 2, 31, 12)); // 10 rows: arrows, 8 cells of track
        d->insert(bar);
        list = new StringListViewer(Rect(2, 2, 30, 12), 1, bar);
        d->insert(list);
        std::vector<std::string> items;
        // Items 0 to 49 in 10 rows: the last page starts at item 40.
        for (int i = 0; i < 50; ++i)
            items.push_back("Eintrag " + std::to_string(i));
        list->setList(items);
        // Tests compute mouse positions while queueing, so the dialog needs its place before the
        // test body starts.
        place(*d);
    }
    // The dialog leaves its owner before it is destroyed, so the owner keeps no pointer to it, and
    // both happen before the base fixture is taken down.
    void TearDown() override {
        if (d->owner) d->owner->remove(d.get());
        d.reset();
        DialogFixture::TearDown();
    }
    // The lambda runs after this function has returned, so it copies item and what. Only the
    // pointer of what is copied: pass a string literal or something else that lives until
    // finish().
    void expectFocused(int item, const char* what) {
        check([this, item, what] {
            EXPECT_EQ(list->focused, item) << what;
            EXPECT_EQ(bar->value, list->focused) << what;
        });
    }
    void finish() {
        keys({kbEsc});
        run(d.get());
    }
    std::unique_ptr<Dialog> d;
    ScrollBar* bar;
    StringListViewer* list;
};

TEST_F(ScrollTest, KeysMoveTheFocusAndTheBarFollows) {
    keys({kbDown, kbDown});
    expectFocused(2, "Down");
    // A page is the 10 visible rows, so the focus goes from 2 to 12.
    keys({kbPgDn});
    expectFocused(12, "PgDn");
    keys({kbCtrlPgDn});
    expectFocused(49, "Ctrl+PgDn");
    check([&] {
        EXPECT_EQ(list->topItem, 40);
        Point p = at(list, {1, 9});
        EXPECT_EQ(backend.text(p.x, p.y, 10), "Eintrag 49");
    });
    keys({kbHome});
    expectFocused(40, "Home: the first row of the page");
    keys({kbCtrlPgUp, kbUp});
    expectFocused(0, "no step before the first");
    finish();
}

TEST_F(ScrollTest, BarPartsByMouseWithAutoRepeat) {
    check([&] {
        Point p = at(bar);
        EXPECT_EQ(backend.text(p.x, p.y, 1), "▲");
        EXPECT_EQ(backend.text(p.x, p.y + 9, 1), "▼");
        EXPECT_EQ(backend.text(p.x, p.y + 1, 1), "■");
    });
    click(bar, {0, 9});
    expectFocused(1, "down arrow");
    // Held on the arrow: repeats after the delay, then at the repeat rate.
    backend.pushMouse(evMouseDown, at(bar, {0, 9}));
    // The press itself steps from 1 to 2, so a focus of at least 4 proves two or more repeats
    // without fixing the exact rate.
    backend.pushIdle(6);
    backend.pushMouse(evMouseUp, at(bar, {0, 9}));
    // Filled by the check below while the queue is played; later checks read it by reference.
    // Outside a check it would still be 0.
    int held = 0;
    check([&] {
        held = list->focused;
        EXPECT_GE(held, 4) << "repeated while held";
        EXPECT_EQ(bar->value, held);
    });
    // Released: no more steps.
    backend.pushIdle(3);
    check([&] { EXPECT_EQ(list->focused, held); });
    click(bar, {0, 8}); // the page area below the thumb
    check([&] { EXPECT_EQ(list->focused, held + bar->pgStep); });
    click(bar, {0, 0});
    check([&] { EXPECT_EQ(list->focused, held + bar->pgStep - 1); });
    finish();
}

TEST_F(ScrollTest, DraggingTheThumb) {
    // The thumb starts in track cell 1 and can move 7 cells for 49 steps of value, so cell 5
    // stands for 4 * 49 / 7 = 28. One cell is worth 7 items, hence the tolerance.
    backend.pushMouse(evMouseDown, at(bar, {0, 1}));
    backend.pushMouse(evMouseMove, at(bar, {0, 5}));
    check([&] {
        // Half way down the eight track cells: about half the range.
        EXPECT_NEAR(list->focused, 28, 4);
        EXPECT_EQ(bar->thumbPos(), 5);
    });
    // Row 20 lies outside the 10 rows of the bar; the drag still counts and ends at the last item.
    backend.pushMouse(evMouseMove, at(bar, {0, 20}));
    backend.pushMouse(evMouseUp, at(bar, {0, 20}));
    expectFocused(49, "dragged past the end");
    finish();
}

TEST_F(ScrollTest, ClickFocusesAndDoubleClickSelects) {
    long selected = -1;
    // Listens for the list's selection broadcast and stores the item number. It has to add
    // evBroadcast to its mask to be sent broadcasts; with an empty rectangle it covers nothing.
    struct Catcher : View {
        long* out;
        Catcher(long* o) : View(Rect(0, 0, 0, 0)), out(o) { eventMask |= evBroadcast; }
        void handleEvent(Event& e) override {
            if (e.what == evBroadcast && e.message.command == cmListItemSelected)
                *out = e.message.infoInt;
        }
    };
    d->insert(new Catcher(&selected));
    click(list, {3, 4});
    expectFocused(4, "click");
    // The last argument marks a double click. Row 6 is item 6, as the list is still at its top.
    backend.push(Event::mouseEvent(evMouseDown, at(list, {3, 6}), mbLeftButton, true));
    backend.pushMouse(evMouseUp, at(list, {3, 6}));
    check([&] { EXPECT_EQ(selected, 6); });
    keys({kbDown, kbSpace});
    check([&] { EXPECT_EQ(selected, 7); });
    finish();
}

TEST(ScrollBarTest, ThumbPositionAndParts) {
    ScrollBar h(Rect(0, 0, 12, 1)); // horizontal, 9 track cells after the arrows
    h.setParams(0, 0, 100, 10, 1);
    EXPECT_EQ(h.thumbPos(), 1);
    EXPECT_EQ(h.partAt({0, 0}), ScrollPart::ArrowBack);
    EXPECT_EQ(h.partAt({11, 0}), ScrollPart::ArrowForward);
    EXPECT_EQ(h.partAt({1, 0}), ScrollPart::Thumb);
    // Column 5 is a page area on either side: forward while the thumb is at 1, back once it is at
    // 10.
    EXPECT_EQ(h.partAt({5, 0}), ScrollPart::PageForward);
    h.setValue(100);
    EXPECT_EQ(h.thumbPos(), 10);
    EXPECT_EQ(h.partAt({5, 0}), ScrollPart::PageBack);
    h.setValue(500);
    EXPECT_EQ(h.value, 100) << "clamped to the range";
    // An empty range: the value 5 is clamped to 0 and the thumb rests in the first track cell.
    h.setParams(5, 0, 0, 1, 1);
    EXPECT_EQ(h.value, 0);
    EXPECT_EQ(h.thumbPos(), 1);
}

// A scroller over a 100 x 40 area with both bars.
class ScrollerTest : public DialogFixture {};

TEST_F(ScrollerTest, KeysAndBarsMoveTheView) {
    auto d = std::make_unique<Dialog>(Rect(0, 0, 40, 14), "Text");
    auto* h = new ScrollBar(Rect(1, 12, 38, 13));
    auto* v = new ScrollBar(Rect(38, 1, 39, 12));
    d->insert(h);
    d->insert(v);
    auto* s = new Scroller(Rect(1, 1, 38, 12), h, v); // 37 x 11
    d->insert(s);
    s->setLimit(100, 40);
    place(*d);
    keys({kbDown, kbDown, kbRight, kbPgDn});
    check([&] {
        // Two steps down and a page of 10 make 12; a page is one less than the 11 visible rows.
        EXPECT_EQ(s->delta, (Point{1, 12}));
        EXPECT_EQ(v->value, 12);
        EXPECT_EQ(h->value, 1);
    });
    keys({kbCtrlPgDn, kbEnd});
    // The furthest position is the limit less the view: 100 - 37 = 63 and 40 - 11 = 29. Ctrl+PgDn
    // moves only vertically and End only horizontally.
    check([&] { EXPECT_EQ(s->delta, (Point{63, 29})); });
    click(v, {0, 0});
    check([&] { EXPECT_EQ(s->delta, (Point{63, 28})); });
    keys({kbCtrlPgUp});
    check([&] { EXPECT_EQ(s->delta, (Point{63, 0})); });
    keys({kbHome});
    check([&] { EXPECT_EQ(s->delta, (Point{0, 0})); });
    keys({kbEsc});
    run(d.get());
    d->owner ? d->owner->remove(d.get()) : void();
}

} // namespace
} // namespace zor::tui::test

namespace zor::tui::test {
namespace {

// Two columns of three rows: Left and Right move by a column, the page turns by columns.
TEST_F(DialogFixture, ListInColumns) {
    Dialog d(Rect(0, 0, 40, 10), "Dateien");
    auto* bar = new ScrollBar(Rect(2, 6, 30, 7));
    d.insert(bar);
    auto* list = new StringListViewer(Rect(2, 2, 30, 5), 2, bar);
    d.insert(list);
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i)
        names.push_back("F" + std::to_string(i));
    list->setList(names);
    place(d);
    check([&] {
        Point p = at(list);
        // Items run down the columns, F0 to F2 and then F3 to F5. Each column takes 14 of the 28
        // cells, the last one for the divider, so F3 starts in cell 15.
        EXPECT_EQ(backend.text(p.x, p.y, 16), " F0          │ F");
        EXPECT_EQ(backend.text(p.x + 15, p.y + 2, 2), "F5");
    });
    keys({kbRight});
    check([&] { EXPECT_EQ(list->focused, 3); });
    keys({kbRight});
    check([&] {
        EXPECT_EQ(list->focused, 6);
        EXPECT_EQ(list->topItem, 3) << "the focused column moves into view";
        EXPECT_EQ(bar->value, 6);
    });
    // The first two steps go 6, 3, 0; the third finds no column to the left and stays.
    keys({kbLeft, kbLeft, kbLeft});
    check([&] {
        EXPECT_EQ(list->focused, 0);
        EXPECT_EQ(list->topItem, 0);
    });
    // Cell 16 is in the second column, whose first item is 3, so row 1 gives 3 + 1 = 4.
    click(list, {16, 1});
    check([&] { EXPECT_EQ(list->focused, 4); });
    keys({kbEsc});
    run(&d);
}

} // namespace
} // namespace zor::tui::test
