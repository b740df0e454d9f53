/*
 * Runs dialogs with radio buttons and check boxes and checks how keys, hot keys and the mouse
 * change their value and how they are drawn. Radio buttons hold the index of the chosen item,
 * check boxes one bit for each item. The tests of ClusterTest feed input and checks in the order
 * in which they are to take effect and close the dialog through finish.
 */
#include "platform/tui/dialog_fixture.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/cluster.h"
#include "platform/tui/widgets/list_viewer.h"

namespace zor::tui::test {
namespace {

class ClusterTest : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        d = std::make_unique<Dialog>(Rect(1, 1, 61, 14), "Auswahl");
        d->insert(new Button(Rect(45, 8, 55, 10), "~O~K", cmOK, bfDefault));
        radio = new RadioButtons(Rect(2, 2, 40, 6), {"~B~ildschirm", "~9~  Nadeldrucker",
                                                     "~2~4 Nadeldrucker", "~H~P Laser Drucker"});
        d->insert(radio);
        boxes = new CheckBoxes(Rect(2, 7, 40, 9), {"~G~itter", "~L~egende"});
        d->insert(boxes);
        place(*d);
    }
    void TearDown() override {
        if (d->owner) d->owner->remove(d.get());
        d.reset();
        DialogFixture::TearDown();
    }
    void expectRadio(std::uint32_t v) {
        check([this, v] { EXPECT_EQ(radio->value, v); });
    }
    // Has to come last in a test: Esc closes the dialog, which lets run return.
    void finish() {
        keys({kbEsc});
        run(d.get());
    }

    std::unique_ptr<Dialog> d;
    RadioButtons* radio;
    CheckBoxes* boxes;
};

TEST_F(ClusterTest, RadioButtonsDrawTheirMarksAndTexts) {
    // Widths count columns, not bytes, so the bullet is one. The cursor stands on the mark, at
    // column 2.
    check([&] {
        Point p = at(radio);
        EXPECT_EQ(backend.text(p.x, p.y, 17), " (•) Bildschirm  ");
        EXPECT_EQ(backend.text(p.x, p.y + 1, 22), " ( ) 9  Nadeldrucker  ");
        EXPECT_EQ(backend.cursor, (Point{p.x + 2, p.y}));
    });
    keys({kbDown});
    check([&] {
        Point p = at(radio);
        EXPECT_EQ(backend.text(p.x, p.y, 5), " ( ) ");
        EXPECT_EQ(backend.text(p.x, p.y + 1, 5), " (•) ");
        EXPECT_EQ(backend.cursor, (Point{p.x + 2, p.y + 1}));
    });
    finish();
}

// Up from 2 goes through 1 and 0 to 3, the last item, and Down from there goes back to 0.
TEST_F(ClusterTest, RadioButtonsByArrowsWrapping) {
    keys({kbDown, kbDown});
    expectRadio(2);
    keys({kbUp, kbUp, kbUp});
    expectRadio(3);
    keys({kbDown});
    expectRadio(0);
    finish();
}

TEST_F(ClusterTest, RadioButtonsByHotKeysDigitsIncluded) {
    keys({AltKey('H')});
    expectRadio(3);
    backend.pushText("9"); // the radio buttons have the focus: the digit alone will do
    expectRadio(1);
    keys({AltKey('2')});
    expectRadio(2);
    finish();
    EXPECT_EQ(radio->value, 2U);
}

TEST_F(ClusterTest, RadioButtonByMouse) {
    // Takes the focus off the radio buttons, so the check below shows that the click brings it
    // back.
    keys({kbTab}); // to the check boxes first
    click(radio, {6, 2});
    check([&] {
        EXPECT_EQ(radio->value, 2U);
        EXPECT_EQ(d->current, radio);
    });
    // A press that ends on another item chooses nothing.
    backend.pushMouse(evMouseDown, at(radio, {6, 0}));
    backend.pushMouse(evMouseUp, at(radio, {6, 3}));
    expectRadio(2);
    finish();
}

// Bit by bit: Space sets 1, Down and Space add 2 to make 3, G clears 1, the click on row 1 clears
// 2, and Alt+L sets it again.
TEST_F(ClusterTest, CheckBoxesBySpaceHotKeyAndMouse) {
    keys({kbTab, kbSpace});
    check([&] {
        EXPECT_EQ(boxes->value, 1U);
        EXPECT_EQ(backend.text(at(boxes).x, at(boxes).y, 12), " [X] Gitter ");
    });
    keys({kbDown, kbSpace});
    check([&] { EXPECT_EQ(boxes->value, 3U); });
    backend.pushText("g");
    check([&] { EXPECT_EQ(boxes->value, 2U); });
    click(boxes, {3, 1});
    check([&] { EXPECT_EQ(boxes->value, 0U); });
    keys({AltKey('L')});
    check([&] { EXPECT_EQ(boxes->value, 2U); });
    finish();
}

// Space chooses the focused item, so the value would fall to 0 if the focus began on the first
// one.
TEST_F(ClusterTest, ValueSetBeforeRunIsWhereTheFocusLands) {
    radio->value = 3;
    keys({kbSpace});
    expectRadio(3);
    keys({kbUp});
    expectRadio(2);
    finish();
}

// Items fill a column downwards before the next one starts, two rows here. The click at column 10,
// row 1 hits item 2 + 1 = 3, and Left goes back by one column of two items to 1.
TEST_F(ClusterTest, SeveralColumnsWhenItemsExceedTheRows) {
    auto* wide = new RadioButtons(Rect(2, 10, 50, 12), {"~a~", "~b~", "~c~", "ddd"});
    d->insert(wide);
    check([&] {
        Point p = at(wide);
        EXPECT_EQ(backend.text(p.x, p.y, 13), " (•) a  ( ) c");
        EXPECT_EQ(backend.text(p.x, p.y + 1, 15), " ( ) b  ( ) ddd");
    });
    click(wide, {10, 1});
    check([&] { EXPECT_EQ(wide->value, 3U); });
    keys({kbLeft});
    check([&] { EXPECT_EQ(wide->value, 1U); });
    finish();
}

} // namespace
} // namespace zor::tui::test

namespace zor::tui::test {
namespace {

// Degenerate sizes must not trap: no items, no rows.
TEST_F(DialogFixture, EmptyClusterAndFlatListTakeKeysSafely) {
    Dialog d(Rect(0, 0, 40, 10), "Leer");
    auto* radio = new RadioButtons(Rect(2, 2, 20, 4), {});
    d.insert(radio);
    // Top and bottom are both 5, so the list has no rows although it gets two entries.
    auto* list = new StringListViewer(Rect(2, 5, 20, 5), 2, nullptr);
    d.insert(list);
    list->setList({"a", "b"});
    keys({kbDown, kbLeft, kbSpace, kbTab, kbDown, kbRight, kbEnd});
    click(list);
    keys({kbEsc});
    EXPECT_EQ(run(&d), cmCancel);
    EXPECT_EQ(radio->value, 0U);
}

} // namespace
} // namespace zor::tui::test
