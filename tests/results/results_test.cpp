/*
 * Checks the path from a computed fit to what the user sees and stores: the result text, the form
 * and result files, and the value of the fitted function at a single point. The tests fill
 * ProgramState, call the functions under test and read back the output lines, the files in a
 * temporary directory and the messages and prompts kept by RecordingUi. File names and answers
 * must be put into the ui before the call that asks for them. Output lines are held in code page
 * 437 and converted to UTF-8 for most comparisons.
 */
#include "common/cp437.h"
#include "common/number_text.h"
#include "data/reader.h"
#include "results/form_result_files.h"
#include "results/result_text.h"
#include "results/single_value.h"
#include "state/program_state.h"
#include "support/child_process.h"
#include "support/recording_ui.h"
#include "support/state_helpers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zor {
namespace {

using namespace zor::literals;
using test::Form;
using test::RecordingUi;
using test::SetData;
using test::TempDir;

// In these messages \r separates the lines of the box; the texts have to match the program's
// character for character.
const std::string Overwrite = "      Datei existiert bereits \r           überschreiben";
const std::string NoResult = "Kein Ergebnis berechnet";
const std::string NotThere = "Die Datei existiert nicht\rBitte einen anderen Namen wählen!";
const std::string WriteError = "Fehler beim Schreiben der Datei";
const std::string NotAFile = "Das ist keine reguläre Datei\r(ein Verzeichnis, ein Gerät oder eine "
                             "FIFO)\rBitte einen anderen Namen wählen!";

// Splits at CR LF and requires it after the last line as well: for "a\r\nb\r\n" start ends at 6,
// the size of the text. A tail without CR LF is reported as a failure and left out of the result.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "the last line has no CR LF";
    return lines;
}

class ResultsTest : public ::testing::Test {
  protected:
    // Gives the entered and the working form the same content and fits it. A failed fit is not
    // reported here, so a test checks fitResult.computed before it uses the result.
    void Fit(const FunctionForm& form) {
        state.form.enteredForm = form;
        state.form.workingForm = form;
        ComputeFit(state.fitContext(ui));
    }
    std::vector<std::string> Output() const {
        std::vector<std::string> lines;
        // lastOutputLine is the index of the last line, not a count, hence the <=: a value of 10
        // means 11 lines.
        for (int i = 0; i <= state.output.lastOutputLine; ++i)
            lines.push_back(Cp437ToUtf8(state.output.outputLines[std::size_t(i)]));
        return lines;
    }

    ProgramState state;
    RecordingUi ui;
    TempDir dir;
};

TEST_F(ResultsTest, ResultTextLineByLine) {
    // y = 2x exactly: a1 = 2, every statistic 0.
    SetData(state.data.dataTable, {{1, 2}, {2, 4}});
    Fit(Form({"x2", "x1"}));
    ASSERT_TRUE(state.fit.fitResult.computed);
    BuildResultText(state.form, state.fit.fitResult, state.output);
    EXPECT_EQ(state.output.lastOutputLine, 10);
    const std::vector<std::string> expected = {
        "             ai               Ausdruck",
        "     2.00000000000000E+0000 * X1",
        " ",
        "    f(x) = Σ ai * Ausdruck  ≈ X2",
        " ",
        "    Fehlerquadrate     :  Σ Fi^2  =  0.00000000000000E+0000",
        "    Fehler             :  Σ Fi    =  0.00000000000000E+0000",
        "    mittlerer Fehler   :  Fm      =  0.00000000000000E+0000",
        "    Standardabweichung :  Sig     =  0.00000000000000E+0000",
        "    Varianz            :  Va      =  0.00000000000000E+0000",
        "",
    };
    EXPECT_EQ(Output(), expected);
    // Σ and ≈ are the single bytes 228 and 247.
    EXPECT_EQ(state.output.outputLines[3].substr(11, 1), "\xE4");
    // Positions count bytes of the code page. Eleven characters precede the Σ, and the ≈ follows
    // at 28; in UTF-8 the second position would be shifted, because Σ takes two bytes there.
    EXPECT_EQ(state.output.outputLines[3].substr(28, 1), "\xF7");
}

// Fills the result by hand instead of fitting, so that the largest number of terms, zero
// coefficients and a negative variance can be set directly.
TEST_F(ResultsTest, TwentyTermsAndALongFunctionValue) {
    FitResult result;
    result.computed = true;
    for (int i = 1; i <= MaxTerms; ++i) {
        state.form.workingForm[std::size_t(i)] = "X" + std::to_string(i);
        // Even terms get the coefficient 0 and must still have their own line.
        result.coefficients[std::size_t(i)] = i % 2 ? Real(i) : Real(0);
    }
    state.form.workingForm[0] = std::string(50, '1');
    state.form.termCount = MaxTerms;
    result.variance = Real(-0.00123);
    BuildResultText(state.form, result, state.output);
    // One term ends at index 10 and each further term adds a line, so 20 terms end at 10 + 19 =
    // 29.
    EXPECT_EQ(state.output.lastOutputLine, 29);
    const auto lines = Output();
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[2], "     0.00000000000000E+0000 * X2");
    EXPECT_EQ(lines[20], "     0.00000000000000E+0000 * X20");
    // The text before the function value takes 30 bytes, and the 50 characters of the value fill
    // the line to exactly 80. Nothing may be cut.
    EXPECT_EQ(state.output.outputLines[22].size(), 80u);
    EXPECT_EQ(lines[28], "    Varianz            :  Va      = -1.23000000000000E-0003");
    EXPECT_EQ(lines[29], "");
}

TEST_F(ResultsTest, NegativeCoefficientAndCompactedTerms) {
    SetData(state.data.dataTable, {{1, -3}, {2, -6}, {3, -9}});
    FunctionForm form;
    form[0] = "x2";
    // Terms 2 to 6 stay empty; the result must list this one directly under the heading, as if it
    // were the first.
    form[7] = "x1";
    Fit(form);
    ASSERT_TRUE(state.fit.fitResult.computed);
    BuildResultText(state.form, state.fit.fitResult, state.output);
    EXPECT_EQ(Output()[1], "    -3.00000000000000E+0000 * X1");
    // The minus sign takes the column that is blank for positive numbers, so the digits stay
    // aligned.
    EXPECT_EQ(Output()[1][4], '-');
}

TEST_F(ResultsTest, FormFileRoundTrip) {
    FunctionForm form;
    form[0] = "ln( x2 )";
    form[1] = "1";
    form[3] = "x1 ^ 2"; // an empty term between filled ones stays where it is
    // Fills the last term to the full 50 characters, so the file has to carry both the highest
    // index and the greatest length.
    form[20] = std::string(50, 'x');
    state.form.enteredForm = form;
    const std::string path = dir.file("form");
    // The name has no extension; saving is expected to append .zor.
    ui.fileNames = {path};
    SaveFunctionForm(state.form, ui, "*.zor");
    EXPECT_TRUE(ui.messages.empty());
    const std::string written = test::ReadFile(path + ".zor");
    const auto lines = SplitCrLf(written);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "ln( x2 )");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "x1 ^ 2");
    EXPECT_EQ(ui.filePrompts[0].title, "Speichern der Form der Funktion");
    EXPECT_EQ(ui.filePrompts[0].pattern, "*.zor");

    // Puts another form in place, so the comparison after loading cannot succeed on what was
    // already there.
    state.form.enteredForm = StartForm();
    ui.fileNames = {path + ".zor"};
    EXPECT_TRUE(LoadFunctionForm(state.form, ui, "*.zor"));
    EXPECT_EQ(state.form.enteredForm, form);
    EXPECT_EQ(ui.filePrompts[1].title, "Einlesen der Form der Funktion");
}

TEST_F(ResultsTest, FormFileLinesAndEnds) {
    // Any line end, the first 50 characters of a line, missing lines empty.
    const std::string sixty(60, 'a');
    // The three kinds of line end, CR, LF and CR LF, are mixed in one file. The X9 stands behind
    // the Ctrl-Z and must not reach the form.
    const std::string path =
        dir.write("short.zor", "X2\r1\nX1\r\nX1^2\r\n" + sixty + "\r\nlast\x1a" + "X9\r\n");
    ASSERT_TRUE(LoadFormFile(state.form, ui, path));
    const FunctionForm& f = state.form.enteredForm;
    EXPECT_EQ(f[0], "X2");
    EXPECT_EQ(f[1], "1");
    EXPECT_EQ(f[2], "X1");
    EXPECT_EQ(f[3], "X1^2");
    EXPECT_EQ(f[4], std::string(50, 'a'));
    EXPECT_EQ(f[5], "last"); // Ctrl-Z ends the file
    for (int i = 6; i <= MaxTerms; ++i)
        EXPECT_EQ(f[std::size_t(i)], "");
    // The cut stays, but it is told, line by line; 50 characters are no cut.
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{
                  "Zeile 5 der Formdatei ist länger als 50 Zeichen und wurde gekürzt."});
    EXPECT_EQ(ui.messages[0].kind, MessageKind::Warning);
    ui.messages.clear();
    const std::string fifty(50, 'b');
    ASSERT_TRUE(LoadFormFile(state.form, ui,
                             dir.write("cut.zor", "x1" + std::string(60, ' ') + "^2\r\n" + fifty +
                                                      "\r\n1\r\n" + sixty)));
    EXPECT_EQ(state.form.enteredForm[0], "x1" + std::string(48, ' '));
    EXPECT_EQ(state.form.enteredForm[1], fifty);
    EXPECT_EQ(ui.texts(),
              (std::vector<std::string>{
                  "Zeile 1 der Formdatei ist länger als 50 Zeichen und wurde gekürzt.",
                  "Zeile 4 der Formdatei ist länger als 50 Zeichen und wurde gekürzt."}));
}

// The weight is a 22nd line "W=..." that only a weighted form has; a file without one loads
// unweighted and says so when a weight was set, a line 22 of another kind is told and skipped
// with the form loaded, and a weight that cannot be evaluated is named.
TEST_F(ResultsTest, WeightLineOfTheFormFile) {
    // The message quotes the weight being dropped, X7, which the loop below sets before each load.
    const std::string NoWeightLine =
        "Die Formdatei hat keine Gewichtszeile: gerechnet wird ohne Gewichte\r(bisher w = X7)";
    const std::string BadWeight = "\rSyntax Fehler: Gewicht";
    std::string lines21 = "X2\r\n1\r\nX1\r\n";
    for (int i = 0; i < 18; ++i)
        lines21 += "\r\n";
    struct Case {
        const char* line22;
        const char* weight;
        std::vector<std::string> messages;
    } cases[] = {
        {"", "", {NoWeightLine}},
        {"W=1/X3^2\r\n", "1/X3^2", {}},
        {"w= x4\r\nX9\r\n", " x4", {}},
        {"   \r\n", "", {NoWeightLine}},
        {"1/X3^2\r\n",
         "",
         {"Zeile 22 der Formdatei ist keine Gewichtszeile (W=Ausdruck) und wurde nicht "
          "gelesen;\rdie Form ist geladen, ohne Gewichte."}},
        {"W=1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1\r\n",
         "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+",
         {"Zeile 22 der Formdatei: das Gewicht ist länger als 50 Zeichen und wurde gekürzt.",
          "Zeile 22 der Formdatei, Gewicht: Z- Speicher overflow" + BadWeight}},
        // A weight the language cannot evaluate is named at once and kept to be mended.
        {"W=1/(X3\r\n",
         "1/(X3",
         {"Zeile 22 der Formdatei, Gewicht: Syntax Error in Klammerebenen" + BadWeight}},
        {"W=X3$2\r\n",
         "X3$2",
         {"Zeile 22 der Formdatei, Gewicht: X$ ist nicht auswertbar" + BadWeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line22);
        ui.messages.clear();
        // An earlier weight is set each time, so a file without a usable weight line has to clear
        // it and not merely leave it alone.
        state.form.weightText = "X7";
        // Loading succeeds in every case: a problem with the weight only adds messages and does
        // not reject the form.
        ASSERT_TRUE(LoadFormFile(state.form, ui, dir.write("w.zor", lines21 + c.line22)));
        EXPECT_EQ(state.form.enteredForm, Form({"X2", "1", "X1"}));
        EXPECT_EQ(state.form.weightText, c.weight);
        EXPECT_EQ(ui.texts(), c.messages);
    }
    // Saved back: 21 lines without a weight, 22 with one, and it loads as it was.
    state.form.enteredForm = Form({"x2", "1", "x1"});
    for (const char* weight : {"", "1/x3^2"}) {
        SCOPED_TRACE(weight);
        state.form.weightText = weight;
        const std::string path = dir.file(std::string("saved") + (*weight ? "w" : "") + ".zor");
        ui.fileNames = {path};
        SaveFunctionForm(state.form, ui, "*.zor");
        const std::vector<std::string> saved = SplitCrLf(test::ReadFile(path));
        // The weight line is written only when there is a weight. Without one the file ends with
        // the empty line of term 20, which is what the next check finds.
        ASSERT_EQ(saved.size(), *weight ? 22u : 21u);
        EXPECT_EQ(saved.back(), *weight ? "W=1/x3^2" : "");
        // A different weight is set before loading, so the saved one, or none, has to come from
        // the file.
        state.form.weightText = "X9";
        ASSERT_TRUE(LoadFormFile(state.form, ui, path));
        EXPECT_EQ(state.form.weightText, weight);
    }
}

TEST_F(ResultsTest, LoadFailures) {
    const FunctionForm before = state.form.enteredForm;
    ui.fileNames = {""};
    EXPECT_FALSE(LoadFunctionForm(state.form, ui, "*.zor"));
    EXPECT_TRUE(ui.messages.empty());
    // No extension is added when loading; a directory or a FIFO is there but no file.
    dir.write("plain.zor", "X1\n");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // kind of file must be found out before such an open, or the test would hang.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Only plain.zor exists, so plain counts as not there. The other three names exist but are a
    // directory, a FIFO and a device.
    for (const auto& [name, text] :
         {std::pair{dir.file("plain"), NotThere}, std::pair{dir.path(), NotAFile},
          std::pair{dir.file("fifo"), NotAFile}, std::pair{std::string("/dev/null"), NotAFile}}) {
        ui.messages.clear();
        ui.fileNames = {name};
        EXPECT_FALSE(LoadFunctionForm(state.form, ui, "*.zor"));
        EXPECT_EQ(ui.texts(), std::vector<std::string>{text}) << name;
    }
    // A regular file that cannot be read.
    ui.messages.clear();
    // On Linux this counts as a regular file and can be opened, but reading from its start fails
    // because nothing is mapped at address 0. It passes the check on the kind of file and reaches
    // the read error.
    EXPECT_FALSE(LoadFormFile(state.form, ui, "/proc/self/mem"));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Fehler beim Lesen der Datei"});
    // None of the failed loads may have changed the form, not even in part.
    EXPECT_EQ(state.form.enteredForm, before);
}

// Only a point after the last slash counts as the start of an extension.
TEST_F(ResultsTest, DefaultExtensionOnlyWithoutAPointInTheName) {
    EXPECT_EQ(WithDefaultExtension("/a/b/name", ".zor"), "/a/b/name.zor");
    EXPECT_EQ(WithDefaultExtension("/a/b/name.txt", ".zor"), "/a/b/name.txt");
    // A point in a directory name is no extension (~/mess.daten/form).
    EXPECT_EQ(WithDefaultExtension("/a/b.d/name", ".erg"), "/a/b.d/name.erg");
    EXPECT_EQ(WithDefaultExtension("name", ".erg"), "name.erg");
    const std::string longName = "/" + std::string(120, 'n');
    EXPECT_EQ(WithDefaultExtension(longName, ".erg"), longName + ".erg"); // never cut
}

TEST_F(ResultsTest, OverwriteQuestion) {
    const std::string path = dir.write("keep.zor", "old\r\n");
    state.form.enteredForm = Form({"X2", "1"});
    // No and Cancel have the same effect here: the question is asked once and the old content
    // stays.
    for (Answer answer : {Answer::No, Answer::Cancel}) {
        ui.messages.clear();
        ui.fileNames = {path};
        ui.answers = {answer};
        SaveFunctionForm(state.form, ui, "*.zor");
        EXPECT_EQ(test::ReadFile(path), "old\r\n");
        ASSERT_EQ(ui.texts(), std::vector<std::string>{Overwrite});
        EXPECT_EQ(ui.messages[0].kind, MessageKind::Warning);
        EXPECT_TRUE(ui.messages[0].question);
    }
    ui.fileNames = {path};
    ui.answers = {Answer::Yes};
    SaveFunctionForm(state.form, ui, "*.zor");
    // The old file had one line; 21 lines show that it was replaced as a whole.
    EXPECT_EQ(SplitCrLf(test::ReadFile(path)).size(), 21u);
}

TEST_F(ResultsTest, WriteErrorKeepsEverything) {
    // A directory of that name, and a directory that cannot be written into.
    const std::string sub = dir.file("sub.zor");
    ::mkdir(sub.c_str(), 0700);
    // Mode 0500 lets the owner list and enter the directory but not create files in it.
    const std::string locked = dir.file("locked");
    ::mkdir(locked.c_str(), 0500);
    const std::string old = dir.write("old.zor", "old\r\n");
    // The three ways to fail are a target that is itself a directory, a parent directory that does
    // not exist and a parent that cannot be written to. None of them asks the overwrite question
    // first.
    for (const std::string& path : {sub, dir.file("missing/f.zor"), locked + "/f.zor"}) {
        if (path.find("locked") != std::string::npos && ::geteuid() == 0)
            continue; // permissions do not bind root
        ui.messages.clear();
        ui.fileNames = {path};
        SaveFunctionForm(state.form, ui, "*.zor");
        EXPECT_EQ(ui.texts(), std::vector<std::string>{WriteError}) << path;
    }
    ::chmod(locked.c_str(), 0700);
    // No temporary file is left behind after a failure.
    ::chmod(dir.path().c_str(), 0500);
    // Here the directory is locked and not old.zor itself. The file exists, so the question comes
    // first, and the write error follows after Yes.
    ui.messages.clear();
    ui.fileNames = {old};
    ui.answers = {Answer::Yes};
    SaveFunctionForm(state.form, ui, "*.zor");
    ::chmod(dir.path().c_str(), 0700);
    // Root is not held back by the mode, so the outcome is compared only for other users. The
    // directory is writable again by now, so it can be cleaned up.
    if (::geteuid() != 0) {
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{Overwrite, WriteError}));
        EXPECT_EQ(test::ReadFile(old), "old\r\n");
    }
}

// Write protection is a write error: the protected file is not replaced behind it, even
// after Yes to the overwrite question. Root is not bound by it, so the attempt then runs in
// a child without privileges.
TEST_F(ResultsTest, WriteProtectedFileStaysAsItWas) {
    const std::string path = dir.write("protected.zor", "old\r\n");
    ::chmod(path.c_str(), 0444);
    state.form.enteredForm = Form({"X2", "1"});
    // The messages are compared inside the attempt and returned as a bool, because what a child
    // process records in ui does not reach the parent's copy.
    const auto attempt = [&] {
        ui.fileNames = {path};
        ui.answers = {Answer::Yes};
        SaveFunctionForm(state.form, ui, "*.zor");
        return ui.texts() == std::vector<std::string>{Overwrite, WriteError};
    };
    const test::Unprivileged result = test::RunUnprivileged(attempt, dir.path());
    if (result == test::Unprivileged::NotPossible) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(result, test::Unprivileged::Passed) << ::testing::PrintToString(ui.texts());
    // The file system is shared with the child, unlike its memory, so the content can be checked
    // from here in either case.
    EXPECT_EQ(test::ReadFile(path), "old\r\n");
}

TEST_F(ResultsTest, SaveResult) {
    // The first call is refused before it asks for a name, as the empty filePrompts shows, so this
    // name is still waiting for the second call.
    ui.fileNames = {dir.file("r")};
    SaveResult(state.form, state.fit.fitResult, state.output, ui, "*.erg");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{NoResult});
    EXPECT_TRUE(ui.filePrompts.empty());

    SetData(state.data.dataTable, {{1, 1}, {2, 4}, {3, 9}, {4, 16}});
    ui.messages.clear();
    Fit(Form({"X2", "1", "X1", "X1^2"}));
    ASSERT_TRUE(state.fit.fitResult.computed);
    SaveResult(state.form, state.fit.fitResult, state.output, ui, "*.erg");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.filePrompts[0].title, "Ergebnis Speichern");
    const std::string bytes = test::ReadFile(dir.file("r.erg"));
    const auto lines = SplitCrLf(bytes);
    // Three terms give 13 output lines, index 0 to 12, the last of them empty. The file has 12, so
    // that closing empty line is not written.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "             ai               Ausdruck");
    // The file holds the bytes of code page 437, not UTF-8.
    EXPECT_EQ(lines[5], "    f(x) = \xE4 ai * Ausdruck  \xF7 X2");
    // Compares the label only; the value behind it depends on rounding in the fit.
    EXPECT_EQ(lines[11].substr(0, 36), "    Varianz            :  Va      = ");
}

// Starts each test from a finished fit with no messages. The data follow X2 = 1 + 2 * X1 exactly,
// so the coefficients are about 1 and 2. The third column takes no part in this fit and serves as
// a large value to format.
class SingleValueTest : public ResultsTest {
  protected:
    void SetUp() override {
        SetData(state.data.dataTable, {{0.5f, 2, 1234567}, {1, 3, 0}, {2, 5, 0}, {3, 7, 0}});
        Fit(Form({"X2", "1", "X1"}));
        ASSERT_TRUE(state.fit.fitResult.computed);
        ui.messages.clear();
    }
};

TEST_F(SingleValueTest, NeedsAComputedResult) {
    state.fit.fitResult.computed = false;
    EXPECT_FALSE(PrepareSingleValueInputs(state.singleValueContext(ui)));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{NoResult});
}

TEST_F(SingleValueTest, InputsStartWithTheFirstRecord) {
    // The inputs are filled from record 1. 1234567 is shortened to five significant digits, and
    // the fourth input stays empty because the data have three columns.
    ASSERT_TRUE(PrepareSingleValueInputs(state.singleValueContext(ui)));
    EXPECT_EQ(state.singleValueInputs[0], "0.5");
    EXPECT_EQ(state.singleValueInputs[1], "2");
    EXPECT_EQ(state.singleValueInputs[2], "1.2346E+0006");
    EXPECT_EQ(state.singleValueInputs[3], "");
}

TEST_F(SingleValueTest, WindowText) {
    ASSERT_TRUE(PrepareSingleValueInputs(state.singleValueContext(ui)));
    // The window repeats the input as it was typed, while the calculation uses 10, giving about 1
    // + 2 * 10 = 21.
    state.singleValueInputs[0] = "1e1";
    ASSERT_TRUE(ComputeSingleValueText(state.singleValueContext(ui)));
    EXPECT_TRUE(ui.messages.empty());
    const Real a1 = state.fit.fitResult.coefficients[1];
    const Real a2 = state.fit.fitResult.coefficients[2];
    const std::vector<std::string> expected = {
        "",
        "    X 1 =    1e1",
        "    X 2 =    2",
        "    X 3 =    1.2346E+0006",
        "",
        "    f(xi)  = " + FormatA(a1 * 1 + a2 * 10),
        "",
        "",
    };
    EXPECT_EQ(Output(), expected);
    EXPECT_EQ(state.output.lastOutputLine, 7);
}

TEST_F(SingleValueTest, ADecimalCommaComputesAsTheLineAcceptedIt) {
    ASSERT_TRUE(PrepareSingleValueInputs(state.singleValueContext(ui)));
    state.singleValueInputs[0] = "1,5";
    ASSERT_TRUE(ComputeSingleValueText(state.singleValueContext(ui)));
    EXPECT_TRUE(ui.messages.empty());
    const Real a1 = state.fit.fitResult.coefficients[1];
    const Real a2 = state.fit.fitResult.coefficients[2];
    EXPECT_EQ(Output()[1], "    X 1 =    1,5"); // shown as typed
    // Gives about 1 + 2 * 1.5 = 4; a value cut at the comma would give about 3.
    EXPECT_EQ(Output()[5], "    f(xi)  = " + FormatA(a1 * 1 + a2 * Real(1.5)));
}

TEST_F(SingleValueTest, Failures) {
    ASSERT_TRUE(PrepareSingleValueInputs(state.singleValueContext(ui)));
    state.singleValueInputs[1] = "1;5";
    // An arbitrary mark: a failed calculation must leave the earlier output alone, so the 99 has
    // to survive.
    state.output.lastOutputLine = 99;
    EXPECT_FALSE(ComputeSingleValueText(state.singleValueContext(ui)));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Fehler in den Eingabewerten"});
    EXPECT_EQ(state.output.lastOutputLine, 99);

    // Changes the term without a new fit; the stored coefficients stay and only the evaluation at
    // 0 fails.
    state.form.workingForm[2] = "LN(X1)";
    // Fills the inputs from the data again, which removes the faulty text left from the step
    // above.
    PrepareSingleValueInputs(state.singleValueContext(ui));
    state.singleValueInputs[0] = "0";
    ui.messages.clear();
    EXPECT_FALSE(ComputeSingleValueText(state.singleValueContext(ui)));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"ln(x): Argument kleiner Null"});

    // A sum beyond the extended range fails as a product out of range does: no " INF".
    state.form.workingForm[2] = "X1";
    // Four times the largest Real is out of range, so the evaluation has to end with an error
    // message and not with a printed infinity.
    state.fit.fitResult.coefficients[2] = std::numeric_limits<Real>::max();
    PrepareSingleValueInputs(state.singleValueContext(ui));
    state.singleValueInputs[0] = "4";
    ui.messages.clear();
    state.output.lastOutputLine = 99;
    EXPECT_FALSE(ComputeSingleValueText(state.singleValueContext(ui)));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{Cp437ToUtf8(EvalErrorMessage(12))});
    EXPECT_EQ(state.output.lastOutputLine, 99);
}

TEST_F(SingleValueTest, NoDataAfterAFailedReadAsksNothing) {
    const std::string path = dir.write("leer", "C nur ein Kommentar\n");
    // The file holds only a comment, so reading it leaves no valid data, while the earlier fit
    // still counts as computed. The preparation must therefore check the data as well as the fit.
    ReadDataFile(state.data, state.formatEntered, ui, path);
    ASSERT_FALSE(state.data.dataTable.dataValid);
    ASSERT_TRUE(state.fit.fitResult.computed);
    ui.messages.clear();
    EXPECT_FALSE(PrepareSingleValueInputs(state.singleValueContext(ui)));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Es sind noch keine Daten vorhanden"});
}

TEST_F(SingleValueTest, VariablesTheDataLackHaveNoValue) {
    // A fit with X3, then data with two variables: X3 must not keep its earlier value.
    Fit(Form({"X2", "1", "X3"}));
    ASSERT_TRUE(state.fit.fitResult.computed);
    ASSERT_TRUE(PrepareSingleValueInputs(state.singleValueContext(ui)));
    // This successful run gives X3 a value, which a later evaluation could wrongly find again.
    ASSERT_TRUE(ComputeSingleValueText(state.singleValueContext(ui)));
    const std::string path = dir.write("two", "1 2\n3 4\n");
    ReadDataFile(state.data, state.formatEntered, ui, path);
    ASSERT_TRUE(state.data.dataTable.dataValid);
    // Preparing still succeeds with two columns; the lack of X3 only shows when the function is
    // evaluated.
    ASSERT_TRUE(PrepareSingleValueInputs(state.singleValueContext(ui)));
    ui.messages.clear();
    EXPECT_FALSE(ComputeSingleValueText(state.singleValueContext(ui)));
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string message = ui.texts()[0];
    // Either of these two messages is accepted; what matters is that exactly one comes and no
    // value is computed.
    EXPECT_TRUE(message == Cp437ToUtf8(EvalErrorMessage(58)) ||
                message == Cp437ToUtf8(EvalErrorMessage(59)))
        << message;
}

} // namespace
} // namespace zor
