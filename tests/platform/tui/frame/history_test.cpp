/*
 * Checks the history store by itself, then the lists that a dialog's input lines open from it. A
 * test builds the dialog, queues text, keys, clicks and checks, and only then calls run, which
 * works through the queue in order, so a check sees the state at its own place in the script.
 * Entries pass from one dialog to the next through the global store, keyed by list number.
 */
#include "platform/tui/dialog_fixture.h"
#include "platform/tui/frame/history.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/input_line.h"

namespace zor::tui::test {
namespace {

TEST(HistoryStoreTest, NewestFirstWithoutDoublesOrBlanks) {
    HistoryStore s;
    s.add(1, "a");
    s.add(1, "b");
    s.add(1, "a");
    s.add(1, "   ");
    s.add(2, "other");
    EXPECT_EQ(s.entries(1), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.entries(2), (std::vector<std::string>{"other"}));
    EXPECT_TRUE(s.entries(3).empty());
    // 30 different entries go in and the oldest fall out: 29 down to 10 remain, which is 20
    // entries.
    for (int i = 0; i < 30; ++i)
        s.add(4, std::to_string(i));
    auto e = s.entries(4);
    ASSERT_EQ(e.size(), HistoryStore::kMaxEntries);
    EXPECT_EQ(e.front(), "29");
    EXPECT_EQ(e.back(), "10");
}

// The widget pointers belong to the dialog that makeDialog built last. The dialog of enter is gone
// when enter returns, so a test calls makeDialog again before it uses them.
class HistoryTest : public DialogFixture {
  protected:
    // A file-name line with history list 100 and its button, as the file prompt has.
    std::unique_ptr<Dialog> makeDialog() {
        auto d = std::make_unique<Dialog>(Rect(5, 2, 55, 14), "Dateiname");
        line = new InputLine(Rect(3, 2, 30, 3), 79);
        d->insert(line);
        button = new History(Rect(30, 2, 33, 3), line, 100);
        d->insert(button);
        other = new InputLine(Rect(3, 4, 30, 5), 20);
        d->insert(other);
        otherButton = new History(Rect(30, 4, 33, 5), other, 101);
        d->insert(otherButton);
        d->insert(new Button(Rect(36, 8, 46, 10), "~O~K", cmOK, bfDefault));
        return d;
    }
    // Runs the dialog once, typing text into the line and ending with the key.
    Command enter(const std::string& text, KeyCode end) {
        auto d = makeDialog();
        backend.pushText(text);
        keys({end});
        return run(d.get());
    }

    InputLine* line = nullptr;
    InputLine* other = nullptr;
    History* button = nullptr;
    History* otherButton = nullptr;
};

TEST_F(HistoryTest, DialogEndRecordsOnlyWhenNotCancelled) {
    EXPECT_EQ(enter("eins.dat", kbEnter), cmOK);
    EXPECT_EQ(enter("zwei.dat", kbEnter), cmOK);
    EXPECT_EQ(enter("verworfen.dat", kbEsc), cmCancel);
    EXPECT_EQ(HistoryStore::global().entries(100),
              (std::vector<std::string>{"zwei.dat", "eins.dat"}));
    EXPECT_TRUE(HistoryStore::global().entries(101).empty()) << "blank lines are not kept";
}

TEST_F(HistoryTest, DownOpensListBelowTheLineAndEnterTakesEntry) {
    enter("eins.dat", kbEnter);
    enter("zwei.dat", kbEnter);
    auto d = makeDialog();
    place(*d);
    backend.pushText("neu");
    keys({kbDown});
    check([&] {
        // The list shows what was typed, then the earlier entries, newest first.
        Point p = at(line, {1, 2});
        // Row 0 is the line, row 1 the list's frame and row 2 its first entry. Nine cells are read
        // so that the blank after an eight-character name is checked too.
        EXPECT_EQ(backend.text(p.x, p.y, 9), "neu      ");
        EXPECT_EQ(backend.text(p.x, p.y + 1, 9), "zwei.dat ");
        EXPECT_EQ(backend.text(p.x, p.y + 2, 9), "eins.dat ");
    });
    // The list opens on its first entry, neu, so two steps down reach eins.dat. Enter closes only
    // the list; the dialog still needs the Esc below.
    keys({kbDown, kbDown, kbEnter});
    check([&] {
        EXPECT_EQ(line->text(), "eins.dat");
        EXPECT_EQ(line->editor().selStart(), 0);
        EXPECT_EQ(line->editor().selEnd(), 8);
        EXPECT_EQ(d->current, line);
    });
    keys({kbEsc});
    run(d.get());
}

TEST_F(HistoryTest, EscapeLeavesTheLineAsItWas) {
    enter("eins.dat", kbEnter);
    auto d = makeDialog();
    line->setText("behalten");
    place(*d);
    // The first Down opens the list and the second moves to another entry than the line's own
    // text, so a list that took its entry on Esc would be noticed.
    keys({kbDown, kbDown, kbEsc});
    check([&] { EXPECT_EQ(line->text(), "behalten"); });
    // The list's close icon and a press beside the list close it the same way.
    keys({kbDown, kbDown});
    click(line, {2, 1});
    check([&] { EXPECT_EQ(d->current, line) << "closed by its icon"; });
    keys({kbDown, kbDown});
    backend.pushClick({0, 24});
    check([&] {
        EXPECT_EQ(line->text(), "behalten");
        EXPECT_EQ(d->current, line);
    });
    // A single Esc has to cancel the dialog, which shows that no list is still open to take the
    // key.
    keys({kbEsc});
    EXPECT_EQ(run(d.get()), cmCancel);
}

TEST_F(HistoryTest, ClickOnButtonOpensListOfItsOwnLine) {
    HistoryStore::global().add(101, "3.5");
    HistoryStore::global().add(100, "x.dat");
    auto d = makeDialog();
    place(*d);
    click(otherButton, {1, 0});
    keys({kbEnter});
    check([&] {
        EXPECT_EQ(other->text(), "3.5");
        EXPECT_EQ(d->current, other);
        EXPECT_EQ(line->text(), "");
    });
    // A double click takes an entry too.
    click(button, {1, 0});
    // Computed before the dialog runs, so place must already have set its position.
    Point p = at(line, {1, 2});
    backend.push(Event::mouseEvent(evMouseDown, p, mbLeftButton, true));
    backend.push(Event::mouseEvent(evMouseUp, p));
    check([&] { EXPECT_EQ(line->text(), "x.dat"); });
    keys({kbEsc});
    run(d.get());
}

} // namespace
} // namespace zor::tui::test
