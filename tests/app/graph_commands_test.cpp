// The graphics menu in the whole application on a headless screen: the graph format dialog,
// the two choice dialogs, the plot command with its printer and its picture, and F2.
#include "app/auxiliary_commands.h"
#include "app_fixture.h"
#include "data/reader.h"
#include "failing_allocator.h"
#include "fit/fit.h"
#include "graph/graph_fixture.h"
#include "graph/printer_output.h"
#include "graph/ui/choice_dialogs.h"
#include "graph/ui/graph_export.h"
#include "graph/ui/graph_format_dialog.h"
#include "graph/ui/graphics_mode.h"
#include "platform/tui/editor/file_editor.h"
#include "platform/tui/editor/file_viewer.h"
#include "platform/tui/widgets/button.h"
#include "results/form_result_files.h"
#include "support/recording_ui.h"
#include "support/script_check.h"
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <fstream>

namespace zor {
namespace {

using namespace tui;
using test::ScriptedDialog;

// Ends in a slash so that file names can be appended directly.
const std::string kPackage = ZOR_SOURCE_DIR "/package/";

// Collects a printer dump in memory and accepts whatever it is given, so that the bytes can be
// compared with what reached the port. It appends, so a sink serves for one dump.
class StringSink final : public sys::ByteSink {
  public:
    bool write(std::string_view bytes) override {
        text += bytes;
        return true;
    }
    bool flush() override { return true; }
    std::string text;
};

// A recorder that also notes whether the picture was on the screen when a message came.
class NotingUi final : public test::RecordingUi {
  public:
    explicit NotingUi(const HeadlessBackend& term) : term_(term) {}
    void message(MessageKind kind, std::string_view text) override {
        // Noted before the message is recorded, so entry i of overPicture belongs to message i. A
        // test that compares the whole vector therefore also checks the number of messages.
        overPicture.push_back(term_.inPicture);
        RecordingUi::message(kind, text);
    }
    std::vector<bool> overPicture;

  private:
    // Stays valid across startFitted, which assigns a fresh backend into the same object instead
    // of creating another one.
    const HeadlessBackend& term_;
};

// Runs the plot command against a headless screen and a printer port that is a file. The usual
// order is startFitted, confirm, queue the keys and checks, then plot, which returns once the
// queue has ended the picture. For a printed plot the file is then compared with dump, which makes
// the same printer bytes without the display.
class GraphCommands : public test::AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // LPT1 is redirected to a file in the test's directory, where ReadFile can pick up what
        // was printed.
        lpt = (dir / "lpt1.prn").string();
        ::setenv("ZOR_LPT1", lpt.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZOR_LPT1");
        AppTest::TearDown();
    }
    // The program after F3 and F4 with a data file and a form file of the package.
    void startFitted(const std::string& data = kPackage + "DEMO2",
                     const std::string& form = kPackage + "DEMO2.ZOR") {
        // A fresh program on a fresh screen for each case of a table.
        test::ExpectScriptReached(term);
        // The old program goes before the screen it ran on is overwritten. The script check above
        // has to come earlier still, since the new backend starts with an empty script.
        app.reset();
        term = HeadlessBackend(80, 25);
        ui.messages.clear();
        ui.overPicture.clear();
        // The port file grows with each job, as the Escape case shows, so it must be gone before a
        // case compares its whole content.
        std::filesystem::remove(lpt);
        start();
        // Fixes the display to text cells, so that the plots appear as braille characters without
        // asking the terminal anything. Tests of other displays change the setting afterwards.
        app->graphics().environment.setting = "text";
        // A separate recorder keeps messages of the preparation out of ui, whose list the tests
        // compare as a whole.
        test::RecordingUi quiet;
        ProgramState& s = app->state;
        ASSERT_TRUE(ReadNamedDataFile(s.data, s.formatEntered, quiet, data));
        ASSERT_TRUE(LoadFormFile(s.form, quiet, form));
        // The steps behind F3 and F4 are done by hand here, including the copy of the entered form
        // into the working form before the fit is computed.
        s.form.workingForm = s.form.enteredForm;
        ASSERT_EQ(ComputeFit(s.fitContext(quiet)), 0);
        ASSERT_TRUE(s.fit.fitResult.computed);
        // Brings the screen up to date, so that a copy taken next can be compared with the screen
        // after the plot.
        app->flushScreen();
    }
    // The graph format confirmed as the dialog first shows it, after an edit.
    void confirm(std::function<void(GraphFormat&)> edit = [](GraphFormat&) {}) {
        // With the default argument the edit changes nothing, and the dialog's own first values
        // are accepted.
        test::RecordingUi quiet;
        ScriptedDialog dialog({test::Edit(edit)});
        GraphContext ctx = app->state.graphContext(quiet);
        ASSERT_TRUE(EditGraphFormat(ctx, dialog)) << quiet.texts().front();
    }
    // The plot command with a recorder for its messages; the script is pushed before.
    void plot() {
        // The context is built anew from the program's state for each plot, so changes made to the
        // state between two plots take effect.
        GraphContext ctx = app->state.graphContext(ui);
        ShowGraph(app->graphics(), ctx);
    }
    // What zorfit --printer writes for the same plot.
    std::string dump(std::uint16_t target) {
        // Draws into a canvas of its own and prints that canvas into memory, independent of
        // display and port. The result lacks the short test line that a real print job sends
        // first, so callers put that in front.
        test::RecordingUi quiet;
        GraphContext ctx = app->state.graphContext(quiet);
        gfx::Canvas canvas(gfx::AdapterMode::EgaVga);
        // Gives the drawing no key to react to, so it runs to its end; the default PlotOutcome
        // stands for that.
        NoKeyboard keys;
        EXPECT_EQ(DrawPlot(ctx, canvas, keys), PlotOutcome{});
        StringSink sink;
        EXPECT_TRUE(PrintCanvas(target, canvas, sink, quiet));
        return sink.text;
    }
    // The key that ends the plot, pressed once it is drawn (a poll while drawing takes only
    // what is already waiting).
    void endPlotWith(KeyCode key = kbEnter) {
        term.pushIdle();
        term.pushKey(key);
    }
    // The program fitted and the format confirmed, on a terminal of that kind that gives
    // these answers to the display's questions; the plot ends with a key once drawn.
    GraphicsMode& onTerminal(const char* kind, const char* answers) {
        startFitted();
        confirm();
        // The reference belongs to the current program and is dangling after the next startFitted,
        // which destroys that program. Callers that loop over terminals fetch it again in each
        // pass.
        GraphicsMode& mode = app->graphics();
        // An empty setting lets the display be chosen from the environment and the terminal's
        // answers; startFitted had fixed it to "text".
        mode.environment.setting.clear();
        mode.environment.tty = true;
        mode.environment.term = kind;
        term.answers = answers;
        return mode;
    }
    // The range starts at 0x2801 because 0x2800 is the braille pattern without dots. An area of
    // empty patterns therefore does not count as a picture.
    bool showsBraille() const {
        for (int y = 0; y < term.screen().height(); ++y)
            for (int x = 0; x < term.screen().width(); ++x)
                if (term.cell(x, y).ch >= 0x2801 && term.cell(x, y).ch <= 0x28FF) return true;
        return false;
    }
    std::string lpt;
    NotingUi ui{term};
};

// Each block is a case of its own: startFitted gives it a new program, an empty message list and
// no port file. Cases that change ZOR_LPT1 set it back to the file at their end, because
// startFitted does not do that.
TEST_F(GraphCommands, PlotCommandAsATable) {
    using Texts = std::vector<std::string>;
    // The line sent to find out whether the printer takes data. It goes out before the drawing and
    // stays in front of the dump.
    const std::string blank = " \r\n";
    {
        SCOPED_TRACE("no format");
        startFitted();
        plot();
        EXPECT_EQ(ui.texts(), Texts{"Kein Grafik Format eingegeben"});
        EXPECT_EQ(term.pictures, 0);
    }
    {
        SCOPED_TRACE("a failed refit after a confirmed format");
        startFitted();
        confirm();
        // The confirmed format stays in place while the result is withdrawn, so the refusal must
        // name the missing result and not the format.
        app->state.fit.fitResult.computed = false;
        plot();
        EXPECT_EQ(ui.texts(), Texts{"Kein Ergebnis berechnet"});
        EXPECT_EQ(term.pictures, 0);
    }
    {
        SCOPED_TRACE("printer 9, completed: the screen back as it was, the dump in the port");
        startFitted();
        confirm();
        app->state.graph.outputTarget = OutputNeedle9;
        // A copy, not a reference: the plot draws over the live screen and has to put it back.
        const Screen before = term.screen();
        // Runs while the picture waits for its key. Finding the complete dump in the file at this
        // point shows that printing does not wait until the picture is closed.
        check([&] {
            EXPECT_TRUE(term.inPicture);
            EXPECT_TRUE(showsBraille()) << term.dump();
            EXPECT_TRUE(test::ReadFile(lpt) == blank + dump(OutputNeedle9))
                << "printed while shown";
        });
        endPlotWith();
        plot();
        EXPECT_TRUE(term.scriptDone());
        EXPECT_TRUE(ui.texts().empty());
        EXPECT_FALSE(term.inPicture);
        EXPECT_FALSE(app->graphics().active());
        EXPECT_EQ(term.screen(), before) << term.dump();
        // The printer is chosen for one completed plot, after which the target falls back to the
        // screen. That is why the second plot leaves the file with a single dump.
        EXPECT_EQ(app->state.graph.outputTarget, OutputScreen);
        endPlotWith();
        plot();
        EXPECT_TRUE(test::ReadFile(lpt) == blank + dump(OutputNeedle9))
            << "the next plot prints nothing";
    }
    {
        SCOPED_TRACE("a printer that is not ready: told before the picture, shown on screen");
        startFitted();
        confirm();
        ::setenv("ZOR_LPT1", "|false", 1);
        // With a leading "|" the variable holds a command instead of a file. This one, "false",
        // ends with failure and reads nothing, so the printer counts as not ready.
        app->state.graph.outputTarget = OutputNeedle24;
        check([&] { EXPECT_TRUE(showsBraille()); });
        endPlotWith();
        plot();
        EXPECT_TRUE(term.scriptDone());
        EXPECT_EQ(ui.texts(), Texts{"Drucker nicht OK an LPT1 \rZOR_LPT1 = |false"});
        // One entry, and it is false: the message came when no picture was up, so the user could
        // read it.
        EXPECT_EQ(ui.overPicture, std::vector<bool>{false});
        EXPECT_EQ(term.pictures, 1);
        EXPECT_EQ(app->state.graph.outputTarget, OutputScreen);
        ::setenv("ZOR_LPT1", lpt.c_str(), 1);
    }
    {
        SCOPED_TRACE("a print command gets the test and the dump as one job");
        startFitted();
        confirm();
        // The quotes keep a path with blanks in one piece for the shell. Because "cat >" empties
        // its file at each start, sending the test line and the dump to two commands would leave
        // only the dump; the comparison below would then fail.
        const std::string job = (dir / "job.prn").string();
        ::setenv("ZOR_LPT1", ("|cat > '" + job + "'").c_str(), 1);
        app->state.graph.outputTarget = OutputLaser;
        endPlotWith();
        plot();
        EXPECT_TRUE(ui.texts().empty());
        EXPECT_TRUE(test::ReadFile(job) == blank + dump(OutputLaser));
        ::setenv("ZOR_LPT1", lpt.c_str(), 1);
    }
    {
        SCOPED_TRACE("a printer that stops taking the dump: told after the picture is gone");
        startFitted();
        confirm();
        ::setenv("ZOR_LPT1", "|head -c 10 >/dev/null", 1);
        // The command ends after 10 bytes. The test line is only 3 bytes long, so the printer
        // passes as ready, and the failure comes later, in the middle of the dump.
        app->state.graph.outputTarget = OutputNeedle24;
        endPlotWith();
        plot();
        EXPECT_EQ(ui.texts(),
                  Texts{"Druckausgabe abgebrochen:\rDer Drucker nimmt keine Daten an."});
        EXPECT_EQ(ui.overPicture, std::vector<bool>{false});
        EXPECT_EQ(app->state.graph.outputTarget, OutputScreen);
        ::setenv("ZOR_LPT1", lpt.c_str(), 1);
    }
    {
        SCOPED_TRACE("the default device that is not there is not made");
        startFitted();
        confirm();
        ::unsetenv("ZOR_LPT1");
        app->state.graph.outputTarget = OutputLaser;
        endPlotWith();
        struct stat st;
        // Whether this device exists depends on the machine, so it is looked up before the plot.
        // Where it is absent, the plot must report it, and the second stat makes sure that opening
        // the port did not create an ordinary file of that name.
        const bool hadDevice = ::stat("/dev/lp0", &st) == 0;
        plot();
        if (!hadDevice) {
            EXPECT_EQ(ui.texts(),
                      Texts{"Drucker nicht OK an LPT1 \rZOR_LPT1 ist nicht gesetzt: /dev/lp0"});
            EXPECT_NE(::stat("/dev/lp0", &st), 0);
        }
        ::setenv("ZOR_LPT1", lpt.c_str(), 1);
    }
    {
        SCOPED_TRACE("Escape while drawing: nothing printed, the printer kept for the next plot");
        startFitted();
        confirm();
        app->state.graph.outputTarget = OutputNeedle9;
        // These keys are queued without an idle step before them, so they are already waiting when
        // the drawing polls the keyboard. endPlotWith would deliver Escape only after the plot is
        // drawn.
        term.pushKey(kbUp); // another key while drawing is dropped
        term.pushKey(kbEsc);
        plot();
        EXPECT_TRUE(term.scriptDone());
        EXPECT_FALSE(term.inPicture);
        // The test line was sent before the drawing began, so it is there although nothing else
        // was printed.
        EXPECT_TRUE(test::ReadFile(lpt) == blank);
        EXPECT_EQ(app->state.graph.outputTarget, OutputNeedle9);
        endPlotWith();
        plot();
        // One test line is left from the broken-off plot; the second plot adds its own test line
        // and the dump.
        EXPECT_TRUE(test::ReadFile(lpt) == blank + blank + dump(OutputNeedle9));
        EXPECT_TRUE(ui.texts().empty());
    }
    {
        SCOPED_TRACE("an evaluation error: the message after the picture is gone");
        std::ofstream(dir / "log") << "1 0\r\n2 0.7\r\n3 1.1\r\n";
        std::ofstream(dir / "log.zor") << "X2\r\nLN(X1)\r\n";
        startFitted((dir / "log").string(), (dir / "log.zor").string());
        // The data have X1 from 1 to 3, so the fit itself succeeds. Starting the abscissa at -1
        // makes the drawing evaluate LN of a negative number, which is where the error arises.
        confirm([](GraphFormat& f) { f.xFromText = "-1"; });
        // No key is queued: the error ends the plot without the wait.
        plot();
        EXPECT_EQ(ui.texts().size(), 1u);
        EXPECT_EQ(ui.overPicture, std::vector<bool>{false});
        EXPECT_FALSE(app->graphics().active());
    }
}

TEST_F(GraphCommands, TheWaitEndsOnlyAtAKeyThatIsNotDispatched) {
    startFitted();
    confirm();
    // F3 normally sends this command. Recording it shows at the end whether the key that closed
    // the picture was also passed on to the program.
    record({cmReadData});
    term.pushKey(kbAltZ); // Grafik Zeigen
    check([&] { EXPECT_TRUE(term.inPicture); });
    term.pushClick({10, 10});
    term.pushResize(100, 30);
    check([&] {
        EXPECT_TRUE(term.inPicture) << "neither the click nor the resize ends the wait";
        EXPECT_TRUE(showsBraille());
        EXPECT_EQ(term.screen().width(), 100) << "shown again at the new size";
    });
    term.pushKey(kbF3);
    check([&] {
        EXPECT_FALSE(term.inPicture);
        // The resize arrived while the picture was up; the program's windows take the new size by
        // the time the picture is gone.
        EXPECT_EQ(app->size, (Point{100, 30})) << "the windows follow the new size";
        EXPECT_NE(term.row(0).find("Grafik"), std::string::npos);
    });
    EXPECT_FALSE(run());
    EXPECT_TRUE(calls.empty()) << "F3 ended the plot and did nothing else";
}

// The exception is thrown from the queued call, in the middle of the wait, and passes out through
// plot. Leaving graphics must therefore happen during unwinding as well as on the normal way.
TEST_F(GraphCommands, AnExceptionLeavesGraphicsAndTheScreenRestored) {
    startFitted();
    confirm();
    const Screen before = term.screen();
    check([] { throw std::runtime_error("lost"); });
    EXPECT_THROW(plot(), std::runtime_error);
    EXPECT_FALSE(term.inPicture);
    EXPECT_FALSE(app->graphics().active());
    EXPECT_EQ(term.screen(), before);
}

// The first answer gives the window as 475 pixels high and 640 wide; on 25 rows and 80 columns
// that makes cells 19 high and 8 wide. The 4 in the list of the second answer announces sixel
// graphics. The "x" between the two belongs to neither and must reach the input.
TEST_F(GraphCommands, DetectionAsksOnceAndKeepsTypedKeys) {
    // xterm -ti vt340 with 8x19 cells, and an "x" typed meanwhile.
    GraphicsMode& mode = onTerminal("xterm", "\x1B[4;475;640tx\x1B[?63;1;2;4;6;9;15;16;22;28c");
    endPlotWith();
    plot();
    // Two questions are sent, first for the window size in pixels and then for the device
    // attributes.
    EXPECT_EQ(term.queries, "\x1B[14t\x1B[c");
    EXPECT_EQ(term.unread, "x");
    EXPECT_EQ(mode.protocol(), sys::PictureProtocol::Sixel);
    EXPECT_EQ(mode.area().cellHeight, 19);
    // The output must begin with ESC 7, which saves the cursor; rfind from position 0 tests for a
    // prefix. The literal is split because "\x1B7" would be read as one longer hexadecimal escape.
    EXPECT_EQ(term.raw.rfind("\x1B"
                             "7\x1B[",
                             0),
              0u);
    EXPECT_NE(term.raw.find("\x1BP0;1;0q"), std::string::npos);
    endPlotWith();
    plot();
    // queries collects what was asked, so the unchanged text after a second plot shows that the
    // first answers are used again.
    EXPECT_EQ(term.queries, "\x1B[14t\x1B[c") << "asked once";
}

// An answer that the deadline cut in two (a long round trip) goes back to the input whole as
// far as it came, so that the input knows its rest for no keys.
TEST_F(GraphCommands, AnAnswerCutOffByTheDeadlineGoesBackWhole) {
    GraphicsMode& mode = onTerminal("xterm", "x\x1B[4;475;640t\x1B[?63;1;");
    endPlotWith();
    plot();
    // The complete size answer has been consumed. The "x" and the beginning of the attributes
    // answer remain, in the order in which they came.
    EXPECT_EQ(term.unread, "x\x1B[?63;1;");
    EXPECT_EQ(mode.protocol(), sys::PictureProtocol::Braille) << "no attributes came in time";
}

// A terminal that claims a window of a million pixels square (or a ridiculous cell size):
// the picture is shown in text cells instead of being scaled to gigabytes.
TEST_F(GraphCommands, AHugeWindowInPixelsGetsTheTextDisplay) {
    // The field chosen is the protocol the terminal supports, which is kept even though this
    // picture is shown in text cells. The third case is close to the limit: 7760 pixels on 80
    // columns are 97 per cell, where the 7680 accepted below are 96.
    const struct {
        const char* name;
        const char* term;
        const char* answers;
        sys::PictureProtocol chosen;
    } cases[] = {
        {"sixel", "xterm", "\x1B[4;1000000;1000000t\x1B[?63;1;2;4;6c", sys::PictureProtocol::Sixel},
        {"kitty", "xterm-kitty", "\x1B_Gi=31;OK\x1B\\\x1B[4;1000000;1000000t\x1B[?62c",
         sys::PictureProtocol::Kitty},
        {"sixel, just beyond 8K", "xterm", "\x1B[4;4320;7760t\x1B[?63;4c",
         sys::PictureProtocol::Sixel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsMode& mode = onTerminal(c.term, c.answers);
        check([&] { EXPECT_TRUE(showsBraille()); });
        endPlotWith();
        plot();
        EXPECT_TRUE(term.scriptDone());
        EXPECT_TRUE(ui.messages.empty()) << ui.texts().front();
        EXPECT_EQ(mode.protocol(), c.chosen) << "the terminal's kind stays";
        // onTerminal starts from a fresh screen, so raw holds the output of this case alone, and
        // both searches together rule out either kind of pixel picture.
        EXPECT_EQ(term.raw.find("\x1BP0;1;0q"), std::string::npos) << "no sixel";
        EXPECT_EQ(term.raw.find("\x1B_Ga=T"), std::string::npos) << "no kitty picture";
        EXPECT_EQ(term.pictures, 1);
    }
    // 8K itself is still a picture.
    onTerminal("xterm", "\x1B[4;4320;7680t\x1B[?63;4c");
    endPlotWith();
    plot();
    EXPECT_NE(term.raw.find("\x1BP0;1;0q"), std::string::npos);
}

TEST_F(GraphCommands, KittyPicturesAreDeletedWhenLeaving) {
    startFitted();
    confirm();
    app->graphics().environment.setting = "kitty";
    endPlotWith();
    plot();
    EXPECT_NE(term.raw.find("\x1B_Ga=T,f=100,i=5117,C=1,c="), std::string::npos)
        << "a guessed cell size: the terminal scales into the cells";
    // The deletion has to be the last thing sent, so it is compared with the tail of the output.
    // Merely finding it somewhere would also accept a deletion followed by another picture.
    const std::string removal = gfx::KittyDelete(gfx::kKittyImageId);
    // Stops here if the output is shorter than the sequence; the subtraction below is unsigned and
    // would wrap around.
    ASSERT_GE(term.raw.size(), removal.size());
    EXPECT_EQ(term.raw.substr(term.raw.size() - removal.size()), removal) << "removed at the end";
    app->graphics().environment.setting = "none";
}

TEST_F(GraphCommands, NoDisplayIsTheFailurePathOfEnteringGraphics) {
    startFitted();
    confirm();
    app->graphics().environment.setting = "none";
    const Screen before = term.screen();
    // Needs no key, because entering graphics fails and there is no picture to wait at.
    plot();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Keine Grafikanzeige verfügbar."});
    EXPECT_EQ(ui.overPicture, std::vector<bool>{false});
    EXPECT_EQ(term.screen(), before);
}

// The dialog "Grafik Formatierung" with the loop of its checks, through F7.
TEST_F(GraphCommands, GraphFormatDialogRowsAndItsLoop) {
    startFitted();
    // F7 runs the real dialog, unlike confirm, which answers it from a script without showing it.
    term.pushKey(kbF7);
    check([&] {
        // Desktop (1,0) is screen (1,1); rows as the user sees them.
        EXPECT_NE(row(1).find("Grafik Formatierung"), std::string::npos);
        EXPECT_NE(row(2).find("Konstante Werte"), std::string::npos);
        EXPECT_NE(row(2).find("Parameter"), std::string::npos);
        EXPECT_EQ(term.text(3, 3, 15), "X 1    Variable") << row(3);
        EXPECT_EQ(term.text(3, 4, 16), "X 2    Parameter") << row(4);
        EXPECT_EQ(term.text(57, 3, 5), " 1  1") << row(3);
        EXPECT_EQ(term.text(57, 5, 5), " 3  3") << "the family of the sample";
        EXPECT_NE(row(10).find("Abszisse        Bereich"), std::string::npos) << row(10);
        EXPECT_NE(row(11).find("         von:  -20"), std::string::npos) << row(11);
        EXPECT_NE(row(20).find("Beschriftung   Titel :   Grafik"), std::string::npos) << row(20);
        EXPECT_NE(row(22).find("Ordinate :  X3"), std::string::npos) << row(22);
    });
    // An ordinate of equal ends is refused; the dialog opens again with the defaults.
    term.pushKey(AltKey('D'));
    // Both ends of the ordinate become 1, an empty range, so Enter brings up the refusal box
    // instead of closing the dialog for good.
    term.pushText("1");
    term.pushKey(kbTab);
    term.pushText("1");
    term.pushKey(kbEnter);
    check([&] { EXPECT_NE(term.find("Ordinate nicht richtig formatiert!").y, -1) << term.dump(); });
    term.pushKey(kbEnter);
    // The lower end is the computed default again, not the 1 that was typed.
    check([&] { EXPECT_NE(row(16).find("von:  -0.7338"), std::string::npos) << row(16); });
    term.pushKey(kbEsc);
    check([&] {
        // Escape after a refused entry must leave the format unconfirmed, or a later plot command
        // would run with it.
        EXPECT_FALSE(app->state.formatEntered);
        EXPECT_EQ(term.pictures, 0);
    });
    // Now confirmed: the plot at once, a key, and the windows are back.
    term.pushKey(kbF7);
    // Accepts the defaults as they stand, which also starts the plot without a further command.
    term.pushKey(kbEnter);
    check([&] {
        EXPECT_TRUE(term.inPicture);
        EXPECT_TRUE(showsBraille());
    });
    term.pushKey(kbSpace);
    check([&] {
        EXPECT_FALSE(term.inPicture);
        EXPECT_TRUE(app->state.formatEntered);
        EXPECT_EQ(term.pictures, 1);
    });
    EXPECT_FALSE(run());
}

TEST_F(GraphCommands, GraphFormatDialogTabOrderAndHotKeys) {
    start();
    // Receives pointers to the input lines inside the dialog, in field order. They are valid as
    // long as d lives.
    GraphFormatLines lines{};
    auto d = MakeGraphFormatDialog(lines);
    ASSERT_EQ(d->size, (Point{78, 23}));
    EXPECT_EQ(d->helpCtx, 43);
    const std::uint16_t helps[] = {53, 47, 48, 49, 50, 51, 52, 50, 55, 54, 54};
    for (int i = 0; i < GraphFieldCount; ++i) {
        // Fields 0 to 19 share the first help number and 20 to 34 the second. From 35 on each
        // field has its own entry: 35 takes helps[2], which is 48, and 43 takes helps[10], which
        // is 54.
        const std::uint16_t help = i < 20 ? helps[0] : i < 35 ? helps[1] : helps[i - 33];
        EXPECT_EQ(lines[std::size_t(i)]->helpCtx, help) << i;
        EXPECT_EQ(lines[std::size_t(i)]->maxLength(), GraphFormat::FieldMaxLength(i)) << i;
    }
    // Tab runs through the 44 fields in their order, then Cancel and OK, then back.
    for (int i = 0; i < GraphFieldCount; ++i) {
        // i is captured by value because the check runs later, within execView, when the loop is
        // over. The same holds for h in the loop over the hot keys.
        check([&, i] { EXPECT_EQ(d->current, lines[std::size_t(i)]) << "field " << i; });
        term.pushKey(kbTab);
    }
    // After 44 tabs the focus is on the first button; one more tab reaches the second, and another
    // returns to field 0.
    check([&] { EXPECT_NE(dynamic_cast<Button*>(d->current), nullptr); });
    term.pushKey(kbTab);
    term.pushKey(kbTab);
    check([&] { EXPECT_EQ(d->current, lines[0]); });
    struct Hot {
        KeyCode key;
        int field;
    } hots[] = {{AltKey('P'), 20},
                {AltKey('A'), 35},
                {AltKey('D'), 38},
                {AltKey('B'), 41},
                {AltKey('K'), 0}};
    for (const Hot& h : hots) {
        term.pushKey(h.key);
        check([&, h] { EXPECT_EQ(d->current, lines[std::size_t(h.field)]) << h.field; });
    }
    term.pushKey(AltKey('C'));
    // Filled before the dialog runs, so that OK finds numbers in the six lines of the two ranges.
    // The fields are set directly and not typed, which leaves the queued tab sequence undisturbed.
    for (int i = 35; i < 41; ++i)
        lines[std::size_t(i)]->setText("1");
    // Works off the keys and checks queued above in a single run; Alt+C at their end closes the
    // dialog. The test keeps ownership, so the same dialog can be run again below.
    EXPECT_EQ(app->deskTop->execView(d.get()), cmCancel);
    EXPECT_TRUE(term.scriptDone());
    term.pushKey(AltKey('O'));
    EXPECT_EQ(app->deskTop->execView(d.get()), cmOK) << "the six number lines hold numbers";
}

TEST_F(GraphCommands, TooLittleMemoryForTheDialogIsToldOnce) {
    startFitted();
    GraphFormatLines lines{};
    // Allocations that happen once per process would inflate the count, so the first build is
    // thrown away and the second is measured.
    MakeGraphFormatDialog(lines); // anything made once, first
    const long before = test::AllocationCount();
    MakeGraphFormatDialog(lines);
    const long count = test::AllocationCount() - before;
    ASSERT_GT(count, 94) << "every control is an allocation";
    // The k-th allocation of building the dialog fails: the engine says so, once.
    struct Armed final : GraphFormatDialog {
        explicit Armed(tui::Program& p) : program(p) {}
        tui::Program& program;
        long k = 0;
        bool failed = false;
        Result run(GraphFormat& f) override {
            test::FailAllocation(k);
            const Result r = TuiGraphFormatDialog(program).run(f);
            // Must be read before the next line: disarming clears the pending mark too, and every
            // run would then look as if the failure had happened.
            failed = !test::AllocationFailurePending();
            // Disarmed at once, so that the message about the lack of memory can itself be
            // allocated.
            test::FailAllocation(0);
            return r;
        }
    };
    // Walks through the build one allocation at a time, so that a failure at any point has to
    // unwind what was already built. No keys are queued, since the dialog is not expected to open.
    for (long k = 1; k <= count; ++k) {
        test::RecordingUi seen;
        GraphContext ctx = app->state.graphContext(seen);
        Armed dialog(*app);
        dialog.k = k;
        EXPECT_FALSE(EditGraphFormat(ctx, dialog));
        // Without this check a refusal for some other reason could pass for the failed allocation.
        ASSERT_TRUE(dialog.failed) << "allocation " << k << " was not made";
        EXPECT_EQ(seen.texts(), std::vector<std::string>{"Nicht genug Arbeitsspeicher."})
            << "allocation " << k;
    }
    EXPECT_EQ(app->deskTop->current, nullptr) << "no dialog left on the desktop";
}

TEST_F(GraphCommands, ChoiceDialogs) {
    start();
    GraphState& g = app->state.graph;
    // F8 always opens on the screen, also after a printer was chosen; Cancel leaves it.
    g.outputTarget = OutputNeedle24;
    // Opening the dialog already sets the target to the screen, which the check sees while the box
    // is still open. Escape then has nothing to undo, and the 24-needle printer is not brought
    // back.
    term.pushKey(kbF8);
    check([&] {
        EXPECT_NE(row(6).find("Auswahl"), std::string::npos) << term.dump();
        EXPECT_NE(row(8).find("(•) Bildschirm"), std::string::npos) << row(8);
        EXPECT_NE(row(9).find("( ) 9  Nadeldrucker"), std::string::npos) << row(9);
        EXPECT_NE(row(11).find("( ) HP Laser Drucker"), std::string::npos) << row(11);
        EXPECT_NE(row(14).find("Cancel"), std::string::npos) << row(14);
        EXPECT_EQ(g.outputTarget, OutputScreen);
    });
    term.pushKey(kbEsc);
    check([&] { EXPECT_EQ(g.outputTarget, OutputScreen); });
    // "9" without Alt chooses the 9-needle printer.
    term.pushKey(kbF8);
    term.pushText("9");
    term.pushKey(kbEnter);
    check([&] { EXPECT_EQ(g.outputTarget, OutputNeedle9); });
    // Ctrl+F8 opens on the current mode; Cancel keeps it, OK takes the new one.
    g.plotMode = PlotPointsConnected;
    term.pushKey(kbCtrlF8);
    check([&] {
        EXPECT_NE(row(11).find("(•) Nur Punkte verbinden"), std::string::npos) << term.dump();
        EXPECT_NE(row(15).find("OK"), std::string::npos) << row(15);
    });
    // Moves the mark to another mode in the dialog only; the mode in the state changes with Enter,
    // as the second round shows.
    term.pushText("u");
    term.pushKey(kbEsc);
    check([&] { EXPECT_EQ(g.plotMode, PlotPointsConnected); });
    term.pushKey(kbCtrlF8);
    term.pushText("u");
    term.pushKey(kbEnter);
    check([&] { EXPECT_EQ(g.plotMode, PlotCurveAndConnectedPoints); });
    EXPECT_FALSE(run());
}

// The report style: the text display writes its labels as characters, kitty gets a picture
// of the whole area, and a printer still gets the classic dump.
TEST_F(GraphCommands, ReportStyleInTheDisplaysAndThePrinter) {
    startFitted();
    confirm();
    app->state.graph.plotStyle = PlotStyleReport;
    app->state.graph.outputTarget = OutputNeedle9;
    check([&] {
        EXPECT_TRUE(term.inPicture);
        // The labels are searched for as text in the cells, one for each curve of the family and
        // one for each axis. Labels drawn as dots would not be found.
        const std::string screen = term.dump();
        for (const char* text : {"Grafik", "X2 = 1", "X2 = 2", "X2 = 3", "X1", "X3"})
            EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
        EXPECT_TRUE(showsBraille());
    });
    endPlotWith();
    plot();
    EXPECT_TRUE(ui.texts().empty());
    // dump draws its own canvas through DrawPlot, so equality shows that the printer's bytes do
    // not depend on how the screen presents the report.
    EXPECT_TRUE(test::ReadFile(lpt) == " \r\n" + dump(OutputNeedle9));

    startFitted();
    confirm();
    app->state.graph.plotStyle = PlotStyleReport;
    app->graphics().environment.setting = "kitty";
    endPlotWith();
    plot();
    // Raw pixels, the whole area of 80 x 24 cells.
    const std::size_t shown = term.raw.find("\x1B_Ga=T,f=24,s=");
    // The position is used as the start of the next search, so a missing picture has to end the
    // test here.
    ASSERT_NE(shown, std::string::npos);
    // The picture is placed over 80 columns and 24 rows, one row less than the screen has. Format
    // 24 means plain RGB pixels and o=z that they are compressed, whereas the classic picture
    // above is sent as PNG, format 100.
    EXPECT_NE(term.raw.find(",o=z,i=5117,C=1,c=80,r=24,", shown), std::string::npos);

    app->graphics().environment.setting = "none";
}

// Grafik > Exportieren...: the file by its extension, refusals in the program's words, and
// the old file kept when the new one cannot be written.
TEST_F(GraphCommands, ExportWritesTheReportFile) {
    startFitted();
    // Built before the format is confirmed and used again afterwards. The later exports succeed
    // with it, so the context refers to the live state and is not a snapshot.
    GraphContext ctx = app->state.graphContext(ui);
    ExportGraph(ctx);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Kein Grafik Format eingegeben"});
    confirm();
    ui.messages.clear();
    // One name for each of the five calls below: no extension, which becomes .png, then .svg, a
    // type that is refused, a directory that does not exist, and an empty name, which stands for
    // cancelling.
    ui.fileNames = {(dir / "plot").string(), (dir / "plot.svg").string(),
                    (dir / "plot.gif").string(), (dir / "no/such/plot.pdf").string(), ""};
    for (int i = 0; i < 5; ++i)
        ExportGraph(ctx);
    // A PNG file begins with a byte that is not a letter, followed by "PNG", hence the offset of
    // 1.
    EXPECT_EQ(test::ReadFile((dir / "plot.png").string()).substr(1, 3), "PNG");
    EXPECT_NE(test::ReadFile((dir / "plot.svg").string()).find("<text"), std::string::npos);
    // Only the refused type and the missing directory speak up; the two written files and the
    // cancelled dialog are silent.
    ASSERT_EQ(ui.texts().size(), 2u) << ui.texts().front();
    EXPECT_EQ(ui.texts()[0], "Grafiken werden als .png, .svg oder .pdf exportiert,\rnicht als " +
                                 (dir / "plot.gif").string());
    EXPECT_EQ(ui.texts()[1], "Die Datei " + (dir / "no/such/plot.pdf").string() +
                                 " kann nicht geschrieben werden:\rDas Verzeichnis gibt es nicht.");
    // Replacing asks first; No keeps the file.
    ui.messages.clear();
    ui.fileNames = {(dir / "plot.svg").string()};
    ui.answers = {Answer::No};
    // Replaces the exported drawing with a known text, so that an overwrite would show.
    test::WriteFile((dir / "plot.svg").string(), "alt");
    ExportGraph(ctx);
    EXPECT_EQ(test::ReadFile((dir / "plot.svg").string()), "alt");
}

// Optionen > Grafikstil: the dialog opens on the current style, and a choice is remembered
// in the settings file.
TEST_F(GraphCommands, PlotStyleIsChosenAndRemembered) {
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards before serves only
    // to tell an unset variable from an empty one, so that the environment is restored exactly.
    const std::string kept = before ? before : "";
    ::setenv("XDG_CONFIG_HOME", dir.string().c_str(), 1);
    start();
    term.pushKey(AltKey('O'));
    term.pushText("g");
    check([&] {
        const std::string screen = term.dump();
        EXPECT_NE(screen.find("Grafikstil"), std::string::npos) << screen;
        EXPECT_NE(screen.find("(•) Klassisch"), std::string::npos) << screen;
        EXPECT_NE(screen.find("( ) Bericht"), std::string::npos) << screen;
    });
    term.pushText("b");
    term.pushKey(kbEnter);
    check([&] {
        EXPECT_EQ(app->state.graph.plotStyle, PlotStyleReport);
        // Read right after Enter, while the program is still running: the choice is written when
        // it is made and not at the end of the program.
        EXPECT_EQ(test::ReadFile((dir / "zor/einstellungen").string()), "Grafikstil=Bericht\n");
    });
    EXPECT_FALSE(run());
    if (before)
        ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

// F2 saves only in the active editor window; everywhere else it plots.
TEST_F(GraphCommands, F2PlotsWhereverNoEditorIsTheActiveWindow) {
    struct Case {
        const char* name;
        std::function<void(Desktop&, EditorDialogs&, const std::string& file)> open;
        bool saves;
    } cases[] = {
        {"no editor", [](Desktop&, EditorDialogs&, const std::string&) {}, false},
        {"editor active",
         [](Desktop& d, EditorDialogs& e, const std::string& f) {
             d.insert(new EditWindow(d.getExtent(), f, e));
         },
         true},
        {"editor behind a viewer",
         [](Desktop& d, EditorDialogs& e, const std::string& f) {
             // The window inserted last becomes the active one, so the editor stays open behind it
             // but must not receive F2.
             d.insert(new EditWindow(d.getExtent(), f, e));
             d.insert(new FileWindow(Rect(5, 5, 60, 15), ZOR_SOURCE_DIR "/package/DEMO2", e, 2));
         },
         false},
        {"editor behind a result window",
         [](Desktop& d, EditorDialogs& e, const std::string& f) {
             d.insert(new EditWindow(d.getExtent(), f, e));
             d.insert(new Window(Rect(5, 5, 60, 15), "Ergebnis", 3));
         },
         false},
        {"editor closed",
         [](Desktop& d, EditorDialogs& e, const std::string& f) {
             auto* w = new EditWindow(d.getExtent(), f, e);
             d.insert(w);
             // Closes the editor again, so that this case differs from the first one only in
             // having had an editor before.
             d.destroy(w);
         },
         false},
        {"two editors",
         [](Desktop& d, EditorDialogs& e, const std::string& f) {
             // The editor behind gets a different file name. The file checked below can therefore
             // come only from the second editor, which is the active one.
             d.insert(new EditWindow(Rect(0, 0, 40, 10), f + ".first", e));
             d.insert(new EditWindow(Rect(10, 5, 70, 20), f, e));
         },
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        calls.clear();
        start();
        // Recorded anew in each pass because start has just made a new program.
        record({cmShowGraph});
        const std::string file = (dir / "notiz.txt").string();
        // The cases share one file name, and a file saved by an earlier case would be mistaken for
        // a save in this one.
        std::filesystem::remove(file);
        k.open(*app->deskTop, app->editorMessages(), file);
        // Changes the editor's text, so that there is something to save.
        term.pushText("a"); // typed into the active editor, if any
        check([&] { EXPECT_EQ(app->commandEnabled(cmSave), k.saves); });
        term.pushKey(kbF2);
        EXPECT_FALSE(run());
        EXPECT_EQ(std::filesystem::exists(file), k.saves);
        // Together with the line above: F2 either saves or plots, never both and never neither.
        EXPECT_EQ(calls.size(), k.saves ? 0u : 1u);
        app.reset();
    }
}

} // namespace
} // namespace zor
