// Saving the statistics where it cannot be done: the message names the file and why, a file
// of that name stays as it was, and nothing is left half written beside it.
#include "results/statistics_report.h"

#include "fit/fit.h"
#include "state/program_state.h"
#include "support/child_process.h"
#include "support/recording_ui.h"
#include "support/state_helpers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zor {
namespace {

// Each Saving computes its own fit from four rows, so no test sees state left by another. Its save
// can be called again, since it sets up the recording UI afresh.
struct Saving {
    ProgramState state;
    test::RecordingUi ui;
    Saving() {
        test::SetData(state.data.dataTable, {{1, 2.1L}, {2, 3.9L}, {3, 6.2L}, {4, 7.8L}});
        state.form.enteredForm = state.form.workingForm = test::Form({"X2", "1", "X1"});
        ComputeFit(state.fitContext(ui));
        ui.messages.clear();
    }
    // Saves under the name, replacing a file there; the messages shown.
    std::vector<std::string> save(const std::string& path) {
        // Only texts of this save are returned. The path answers the request for a file name, and
        // Yes is ready for the question about replacing a file.
        ui.messages.clear();
        ui.fileNames = {path};
        ui.answers = {Answer::Yes};
        SaveStatistics(
            {state.data.dataTable, state.form, state.fit.fitResult, state.fit.solver, ui}, "*.sta");
        return ui.texts();
    }
};

// A list with a single text, so comparing it with the result of save also fails when a further
// message or a question was shown.
std::vector<std::string> Refused(const std::string& path, const std::string& reason) {
    return {"Die Datei " + path + " kann nicht geschrieben werden:\r" + reason +
            "\rDie Statistik wurde nicht gespeichert."};
}

TEST(SaveStatistics, NamesTheFileAndWhyAndLeavesWhatWasThere) {
    // Stops the test at once if the fit was not computed, as the cases below are about the file
    // alone.
    ASSERT_TRUE(Saving().state.fit.fitResult.computed);
    test::TempDir dir;
    const std::string old = dir.write("old.sta", "old\r\n");
    ::mkdir(dir.file("sub.sta").c_str(), 0700);
    // A parent that does not exist, a parent that is a file, and a target that is a directory. The
    // first two share one message.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.file("missing/s.sta"), "Das Verzeichnis gibt es nicht."},
        {dir.file("old.sta/s.sta"), "Das Verzeichnis gibt es nicht."},
        {dir.file("sub.sta"), "Das ist keine gewöhnliche Datei."},
    };
    // Although sub.sta exists, no question about replacing it is expected: the refusal has to come
    // first.
    for (const auto& c : cases) {
        Saving s;
        EXPECT_EQ(s.save(c.path), Refused(c.path, c.reason));
    }
    EXPECT_EQ(test::ReadFile(old), "old\r\n");
    // The whole list is compared, so a leftover temporary file or a newly created directory
    // "missing" would fail here.
    EXPECT_EQ(test::Names(dir.path()), (std::vector<std::string>{"old.sta", "sub.sta"}));
}

TEST(SaveStatistics, AFullDiskKeepsTheOldFile) {
    test::TempDir dir;
    if (!dir.mountTmpfs("16k")) GTEST_SKIP() << "no tmpfs can be mounted here";
    // Written before the filler, while there is still room for it.
    const std::string old = dir.write("s.sta", "old\r\n");
    // Filled up to the last block.
    if (FILE* filler = std::fopen(dir.file("filler").c_str(), "wb")) {
        const std::string block(512, 'x');
        // Flushing after each 512 bytes hands them to the file system at once, so the loop ends at
        // the first block that no longer fits.
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    Saving s;
    // The target exists, so the question comes first; save answers Yes, and only then does the
    // writing fail.
    std::vector<std::string> expected = {
        "      Datei existiert bereits \r           überschreiben"};
    expected.push_back(Refused(old, "Der Datenträger ist voll.")[0]);
    EXPECT_EQ(s.save(old), expected);
    EXPECT_EQ(test::ReadFile(old), "old\r\n");
    EXPECT_EQ(test::Names(dir.path()), (std::vector<std::string>{"filler", "s.sta"}));
}

// Mode 0555 takes away writing but leaves searching, so the path can still be followed and the
// failure is about the right to write.
TEST(SaveStatistics, ADirectoryThatCannotBeWrittenIsNamed) {
    test::TempDir dir;
    const std::string locked = dir.file("locked");
    ::mkdir(locked.c_str(), 0755);
    const std::string path = locked + "/s.sta";
    ::chmod(locked.c_str(), 0555);
    const test::Unprivileged outcome = test::RunUnprivileged(
        [&] {
            // This may run in a forked child, from which only the exit status comes back. A failed
            // EXPECT there would be lost with the child's memory, so the comparison is returned as
            // a bool.
            Saving s;
            return s.save(path) == Refused(path, "Keine Schreibberechtigung.");
        },
        dir.path());
    ::chmod(locked.c_str(), 0755);
    if (outcome == test::Unprivileged::NotPossible) GTEST_SKIP() << "no unprivileged user";
    EXPECT_EQ(outcome, test::Unprivileged::Passed);
    EXPECT_TRUE(test::Names(locked).empty());
}

} // namespace
} // namespace zor
