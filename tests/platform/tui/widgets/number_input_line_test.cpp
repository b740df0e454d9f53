/*
 * Checks which texts the number and integer lines accept when a dialog is about to close with OK.
 * Each case puts a text in a line, presses Enter and looks at whether the dialog ended or stayed
 * open. Further tests cover where the focus goes after a refusal and the check made when a dialog
 * is constructed, which is more lenient than the one on closing.
 */
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/dialog_fixture.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/number_input_line.h"

namespace zor::tui {
namespace {

struct TextCase {
    const char* text;
    bool accepted;
};

class NumberLineTest : public test::DialogFixture {
  protected:
    // Enter with the text in a line; true when the dialog closed with OK.
    template <class Line> bool closes(const std::string& text, int maxLength) {
        Dialog d(Rect(0, 0, 40, 8), "Zahl");
        auto* line = new Line(Rect(2, 2, 24, 3), 1, maxLength);
        d.insert(line);
        d.insert(new Button(Rect(26, 4, 36, 6), "~O~K", cmOK, bfDefault));
        line->setText(text);
        keys({kbEnter});
        try {
            return app->deskTop->execView(&d) == cmOK;
        } catch (const ScriptEnded&) {
            return false; // refused: the dialog waited for more keys
        }
    }
};

TEST_F(NumberLineTest, NumberLineLetsDialogCloseOnlyOnNumbers) {
    // Comma and point both serve as the decimal sign. Blanks may lead but not follow, and 1E39 and
    // 1E-70 are refused although they are well formed.
    const TextCase cases[] = {{"1,5", true},    {"1.5", true},    {"-2", true},     {"3E4", true},
                              {"2.5e-3", true}, {"   7", true},   {"0", true},      {"", false},
                              {" ", false},     {"1.5.2", false}, {"1E", false},    {"3 4", false},
                              {"abc", false},   {"1E39", false},  {"1E-70", false}, {"1,5,", false},
                              {"7 ", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(closes<NumberInputLine>(c.text, 20), c.accepted) << '"' << c.text << '"';
    }
}

TEST_F(NumberLineTest, IntegerLineRefusesFractionsAndExponents) {
    // The form decides, not the value: 2.0 and 1E1 are whole numbers and are still refused.
    const TextCase cases[] = {{"12", true},   {"-3", true},   {"2.0", false}, {"1E1", false},
                              {"2,5", false}, {"1e1", false}, {"x", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(closes<IntegerInputLine>(c.text, 5), c.accepted) << '"' << c.text << '"';
    }
}

TEST_F(NumberLineTest, FirstRefusedLineGetsFocusWithTextSelected) {
    Dialog d(Rect(0, 0, 40, 10), "Zahl");
    auto* ok = new Button(Rect(26, 6, 36, 8), "~O~K", cmOK, bfDefault);
    d.insert(ok);
    auto* a = new NumberInputLine(Rect(2, 2, 24, 3), 1, 20);
    auto* b = new NumberInputLine(Rect(2, 3, 24, 4), 1, 20);
    auto* c = new NumberInputLine(Rect(2, 4, 24, 5), 1, 20);
    d.insert(a);
    d.insert(b);
    d.insert(c);
    a->setText("1");
    b->setText("zwei");
    c->setText("drei");
    // Focus starts out away from b, so the check below proves that the refusal moved it there.
    keys({kbTab, kbTab, kbEnd}); // focus on c, its selection gone
    keys({kbEnter});
    check([&] {
        EXPECT_EQ(d.current, b);
        EXPECT_EQ(b->editor().selStart(), 0);
        EXPECT_EQ(b->editor().selEnd(), 4);
    });
    // The text zwei is still selected, so typing replaces it. Now b passes and the next Enter
    // stops at c.
    backend.pushText("2");
    keys({kbEnter});
    check([&] { EXPECT_EQ(d.current, c); });
    keys({kbEsc});
    EXPECT_EQ(run(&d), cmCancel);
    EXPECT_EQ(b->text(), "2");
}

TEST_F(NumberLineTest, EmptyLinesDoNotFailTheConstructionCheck) {
    auto* d = new Dialog(Rect(0, 0, 40, 8), "Zahl");
    d->insert(new NumberInputLine(Rect(2, 2, 24, 3), 1, 20));
    // validView returns the view itself when it passes; the test then still has to delete it.
    View* checked = app->validView(d);
    EXPECT_EQ(checked, d);
    delete checked;
}

} // namespace
} // namespace zor::tui
