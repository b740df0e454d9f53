/*
 * Drives a dialog with queued keys, text and mouse events and checks focus, hot keys, button
 * presses and the validation on closing. A test queues its input and checks in order, then run
 * shows the dialog and works through the queue until a command closes it; that command is the
 * result. Checks placed in the queue see the dialog as it is at that point, while those after run
 * see its final state.
 */
#include "platform/tui/dialog_fixture.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/cluster.h"
#include "platform/tui/widgets/input_line.h"
#include "platform/tui/widgets/static_text.h"

namespace zor::tui::test {
namespace {

// Refuses to let the dialog close while it holds "bad"; counts the checks.
class PickyLine : public InputLine {
  public:
    using InputLine::InputLine;
    // Agrees without counting to the check after construction and to the loss of focus, so Tab can
    // leave a line that holds "bad". What remains are the commands that close the dialog.
    bool valid(Command c) override {
        if (c == cmValid || c == cmReleasedFocus) return true;
        ++checks;
        return text() != "bad";
    }
    int checks = 0;
};

// Buttons first, as several of the program's dialogs insert them; labels after their lines.
class DialogTest : public DialogFixture {
  protected:
    // Insertion order matters: it sets the Tab order, and each label needs its control to exist
    // already because it is given the pointer.
    void SetUp() override {
        DialogFixture::SetUp();
        d = std::make_unique<Dialog>(Rect(2, 1, 62, 16), "Probe");
        cancel = new Button(Rect(40, 8, 50, 10), "~C~ancel", cmCancel, bfNormal);
        ok = new Button(Rect(40, 11, 50, 13), "~O~K", cmOK, bfDefault);
        d->insert(cancel);
        d->insert(ok);
        name = new PickyLine(Rect(12, 2, 30, 3), 20);
        d->insert(name);
        nameLabel = new Label(Rect(2, 2, 11, 3), "~N~ame", name);
        d->insert(nameLabel);
        value = new PickyLine(Rect(12, 4, 30, 5), 20);
        d->insert(value);
        d->insert(new Label(Rect(2, 4, 11, 5), "~W~ert", value));
        radio = new RadioButtons(Rect(2, 6, 30, 9), {"~E~ins", "~Z~wei", "~D~rei"});
        d->insert(radio);
        boxes = new CheckBoxes(Rect(2, 10, 30, 12), {"~X~-Achse", "~Y~-Achse"});
        d->insert(boxes);
        place(*d);
    }
    void TearDown() override {
        // The dialog leaves its owner before it is deleted, and both happen before the fixture
        // takes down the rest, so no group is left holding a dead view.
        if (d && d->owner) d->owner->remove(d.get());
        d.reset();
        DialogFixture::TearDown();
    }
    void expectFocus(View* v, const char* where) {
        // Queued, not run at once, so the view and the text are captured by value; the parameters
        // are gone when the check runs.
        check([this, v, where] { EXPECT_EQ(d->current, v) << where; });
    }

    std::unique_ptr<Dialog> d;
    Button* cancel;
    Button* ok;
    PickyLine* name;
    Label* nameLabel;
    PickyLine* value;
    RadioButtons* radio;
    CheckBoxes* boxes;
};

TEST_F(DialogTest, OpensOnFirstFieldAndTabFollowsInsertionOrder) {
    expectFocus(name, "at the start");
    // Buttons were inserted first, yet the focus opens on the name line, so Tab goes through the
    // later controls and wraps round to Cancel and OK before it returns.
    const std::vector<View*> order = {value, radio, boxes, cancel, ok, name};
    for (View* v : order) {
        keys({kbTab});
        expectFocus(v, "after Tab");
    }
    keys({kbShiftTab});
    expectFocus(ok, "after Shift+Tab");
    keys({kbShiftTab});
    expectFocus(cancel, "after Shift+Tab");
    keys({kbEsc});
    EXPECT_EQ(run(d.get()), cmCancel);
}

TEST_F(DialogTest, HotKeysOfLabelsAndClusters) {
    keys({AltKey('W')});
    expectFocus(value, "Alt+W: the label's line");
    backend.pushText("w"); // a letter in an input line is text, not a hot key
    check([&] { EXPECT_EQ(value->text(), "w"); });
    keys({AltKey('Z')});
    check([&] {
        EXPECT_EQ(d->current, radio);
        // Radio buttons hold the index of the chosen item, so "Zwei" is 1 and "Drei" 2. Check
        // boxes hold one bit for each item, so the second box alone gives 2.
        EXPECT_EQ(radio->value, 1U);
    });
    backend.pushText("d"); // outside input lines the letter alone will do
    check([&] { EXPECT_EQ(radio->value, 2U); });
    backend.pushText("y");
    check([&] {
        EXPECT_EQ(d->current, boxes);
        EXPECT_EQ(boxes->value, 2U);
    });
    backend.pushText("n");
    expectFocus(name, "plain N from a cluster");
    keys({kbEsc});
    run(d.get());
}

TEST_F(DialogTest, PlainLetterPressesButtonOnlyOutsideInputLines) {
    backend.pushText("o");
    check([&] { EXPECT_EQ(name->text(), "o"); });
    keys({kbTab, kbTab}); // to the radio buttons
    backend.pushText("o");
    EXPECT_EQ(run(d.get()), cmOK);
}

TEST_F(DialogTest, AltLetterPressesButtonFromInputLine) {
    keys({AltKey('C')});
    EXPECT_EQ(run(d.get()), cmCancel);
    EXPECT_EQ(name->checks, 0) << "Cancel runs no check";
}

TEST_F(DialogTest, EnterPressesDefaultButton) {
    backend.pushText("x");
    keys({kbEnter});
    EXPECT_EQ(run(d.get()), cmOK);
    // Closing with OK asks each line exactly once.
    EXPECT_EQ(name->checks, 1);
    EXPECT_EQ(value->checks, 1);
}

TEST_F(DialogTest, FocusedButtonTakesEnterAndSpace) {
    // Shift+Tab twice from the first line: OK, then Cancel.
    keys({kbShiftTab, kbShiftTab});
    check([&] {
        EXPECT_EQ(d->current, cancel);
        EXPECT_TRUE(cancel->amDefault);
        EXPECT_FALSE(ok->amDefault);
    });
    keys({kbTab});
    check([&] { EXPECT_TRUE(ok->amDefault); });
    keys({kbShiftTab, kbEnter});
    EXPECT_EQ(run(d.get()), cmCancel);

    // The second run starts on the name line again: Shift+Tab leads from there to OK, whereas from
    // Cancel, where the first run ended, it would lead to the check boxes.
    keys({kbShiftTab, kbSpace});
    EXPECT_EQ(run(d.get()), cmOK);
}

TEST_F(DialogTest, FirstRefusingControlKeepsDialogOpenWithFocus) {
    name->setText("bad");
    value->setText("bad");
    keys({kbTab, kbTab, kbEnter}); // from the radio buttons
    check([&] {
        // Both lines refuse, and the focus goes back to the first. Its text is selected from 0 to
        // 3, so the typed "good" replaces "bad" instead of being added to it.
        EXPECT_EQ(d->current, name);
        EXPECT_EQ(name->editor().selStart(), 0);
        EXPECT_EQ(name->editor().selEnd(), 3);
    });
    backend.pushText("good");
    keys({kbEnter});
    expectFocus(value, "the second refusing line");
    backend.pushText("fine");
    keys({kbEnter});
    EXPECT_EQ(run(d.get()), cmOK);
    EXPECT_EQ(name->text(), "good");
    EXPECT_EQ(value->text(), "fine");
}

TEST_F(DialogTest, EscapeClosesWithoutChecks) {
    name->setText("bad");
    keys({kbEsc});
    EXPECT_EQ(run(d.get()), cmCancel);
    EXPECT_EQ(name->checks, 0);
}

TEST_F(DialogTest, CloseIconCancelsWithoutChecks) {
    name->setText("bad");
    // The close icon is in the top frame row, at column 3.
    click(d.get(), {3, 0});
    EXPECT_EQ(run(d.get()), cmCancel);
    EXPECT_EQ(name->checks, 0);
}

TEST_F(DialogTest, LabelLightsWhileItsControlHasFocus) {
    Point p = at(nameLabel);
    std::uint8_t lit = 0;
    // The colour is read in the queue, once the dialog is drawn; lit is captured by reference and
    // compared by the later check.
    check([&] { lit = backend.attr(p.x + 1, p.y); });
    keys({kbTab});
    check([&] {
        EXPECT_NE(backend.attr(p.x + 1, p.y), lit);
        EXPECT_EQ(backend.text(p.x, p.y, 4), "Name");
    });
    keys({kbEsc});
    run(d.get());
}

TEST_F(DialogTest, MouseClickOnLabelFocusesItsControl) {
    keys({kbTab, kbTab});
    click(nameLabel, {1, 0});
    expectFocus(name, "click on the label");
    keys({kbEsc});
    run(d.get());
}

TEST_F(DialogTest, ButtonShowsPressWhileHeldAndFiresOnReleaseInside) {
    Point p = at(ok);
    std::string up;
    check([&] { up = backend.text(p.x, p.y, 10); });
    backend.pushMouse(evMouseDown, p + Point{2, 0});
    check([&] {
        EXPECT_NE(backend.text(p.x, p.y, 10), up) << "pressed look";
        EXPECT_EQ(backend.text(p.x, p.y + 1, 10), "          ") << "no shadow while down";
    });
    // Leaving the button before the release cancels the press.
    backend.pushMouse(evMouseMove, p + Point{20, 0});
    // The button is 10 wide, so 20 columns to the right is well outside and the raised look must
    // be back though the mouse button is still down.
    check([&] { EXPECT_EQ(backend.text(p.x, p.y, 10), up); });
    backend.pushMouse(evMouseUp, p + Point{20, 0});
    click(ok, {3, 0});
    EXPECT_EQ(run(d.get()), cmOK);
}

TEST_F(DialogTest, ButtonOfDisabledCommandIsGreyAndDead) {
    // Disabled before the button is inserted, since it is the insertion that brings the program's
    // command set to it.
    app->disableCommand(200);
    // Built outside the tree it sees every command; inserted, it learns the program's set.
    auto* help = new Button(Rect(40, 2, 52, 4), "~H~ilfe", 200, bfNormal);
    EXPECT_FALSE(help->state & sfDisabled);
    d->insert(help);
    EXPECT_TRUE(help->state & sfDisabled);
    keys({AltKey('H')});
    click(help, {2, 0});
    keys({kbEsc});
    // If the key or the click had worked, the dialog would have ended with command 200 before Esc
    // was read.
    EXPECT_EQ(run(d.get()), cmCancel);
}

} // namespace
} // namespace zor::tui::test
