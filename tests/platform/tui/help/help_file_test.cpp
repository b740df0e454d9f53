/*
 * Checks how help text becomes topics, from strings given to Parse and from files given to Load. A
 * .topic line with context numbers and an optional title starts a topic, the lines after it are
 * its text, and {text:number} in them becomes a reference that records where the shown text stands
 * and its target. find leads from a context number to its topic or to null. Two tests read the
 * package's own ZOR.HLP, so an edit to that file can make them fail.
 */
#include "platform/tui/help/help_file.h"

#include "common/cp437.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace zor {
namespace {

using namespace zor::literals;

// Both contexts of the first header lead to the same topic object, not to copies. Blank lines at
// the end of a topic are dropped.
TEST(HelpFile, TopicsAreFoundUnderEachOfTheirContexts) {
    HelpFile file = HelpFile::Parse(".topic 5,6 Datei\nErste Zeile\n\n.topic 7\nZweite\n\n\n");
    ASSERT_EQ(file.topics().size(), 2u);
    ASSERT_NE(file.find(5), nullptr);
    EXPECT_EQ(file.find(5), file.find(6));
    EXPECT_EQ(file.find(5)->title, "Datei");
    EXPECT_EQ(file.find(5)->lines, (std::vector<std::string>{"Erste Zeile"}));
    EXPECT_EQ(file.find(7)->lines, (std::vector<std::string>{"Zweite"}));
    EXPECT_EQ(file.find(8), nullptr);
}

// Columns count in the shown line, without braces and targets: Siehe and a blank put the first
// reference at 6, and F4 comes to stand at 27. Doubled braces give single ones.
TEST(HelpFile, ReferencesAreReplacedByTheirTextAndRecorded) {
    HelpFile file = HelpFile::Parse(".topic 1\nSiehe {Daten lesen:5} und {{x}}, {F4:33}.\n");
    const HelpTopic* t = file.find(1);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->lines.size(), 1u);
    EXPECT_EQ(t->lines[0], "Siehe Daten lesen und {x}, F4.");
    ASSERT_EQ(t->references.size(), 2u);
    EXPECT_EQ(t->references[0].column, 6u);
    EXPECT_EQ(t->references[0].length, 11u);
    EXPECT_EQ(t->references[0].target, 5);
    EXPECT_EQ(t->lines[0].substr(t->references[1].column, t->references[1].length), "F4");
    EXPECT_EQ(t->references[1].target, 33);
}

TEST(HelpFile, MalformedInputStaysTextAndNeverFails) {
    struct Case {
        const char* line;
        const char* shown;
    };
    // A reference needs a text, a target of digits alone that is below 65536, and a closing brace;
    // anything less stays as written. A tab at the line start becomes eight blanks.
    const Case cases[] = {
        {"{ohne Ziel}", "{ohne Ziel}"},
        {"{leer:}", "{leer:}"},
        {"{:5}", "{:5}"},
        {"{zu gross:65536}", "{zu gross:65536}"},
        {"{offen:3", "{offen:3"},
        {"{a:1x}", "{a:1x}"},
        {"\tTab", "        Tab"},
        {"}}", "}"},
    };
    for (const Case& c : cases) {
        HelpFile file = HelpFile::Parse(std::string(".topic 1\n") + c.line + "\n");
        ASSERT_NE(file.find(1), nullptr) << c.line;
        EXPECT_EQ(file.find(1)->lines.at(0), c.shown) << c.line;
        EXPECT_TRUE(file.find(1)->references.empty()) << c.line;
    }
    // A bad header opens no topic, and the text after it is dropped, as it belongs to none.
    for (const char* header : {".topic", ".topic x", ".topic 1,", ".topic 99999", ".topics 1"}) {
        HelpFile file = HelpFile::Parse(std::string(header) + "\nText\n");
        EXPECT_TRUE(file.topics().empty()) << header;
    }
}

// Uncut, the line would show 250 + 7 + 3 = 260 characters. The cut after 255 leaves 5 of Verweis,
// and weg, which would start at 257, loses its reference.
TEST(HelpFile, LongLinesAreCutWithTheirReferences) {
    std::string line(250, 'a');
    line += "{Verweis:2}{weg:3}";
    HelpFile file = HelpFile::Parse(".topic 1\n" + line);
    const HelpTopic* t = file.find(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->lines[0].size(), HelpFile::kMaxLine);
    ASSERT_EQ(t->references.size(), 1u);
    EXPECT_EQ(t->references[0].column, 250u);
    EXPECT_EQ(t->references[0].length, 5u);
}

TEST(HelpFile, Utf8IsReadAsCp437AndOtherBytesStay) {
    HelpFile utf8 = HelpFile::Parse(".topic 1 Größe\nMenü\r\n");
    EXPECT_EQ(utf8.find(1)->title, "Größe"_cp);
    EXPECT_EQ(utf8.find(1)->lines[0], "Menü"_cp);
    // A lone 0x81 is not valid UTF-8, so the byte stays as it is. A bare CR ends a line as CR LF
    // does.
    HelpFile cp = HelpFile::Parse(".topic 1\rMen\x81\r");
    EXPECT_EQ(cp.find(1)->lines[0], "Men\x81");
}

TEST(HelpFile, FirstTopicOfAContextWins) {
    HelpFile file = HelpFile::Parse(".topic 3\neins\n.topic 3\nzwei\n");
    EXPECT_EQ(file.find(3)->lines[0], "eins");
}

// Every help context the program uses has a topic, and every reference leads somewhere.
TEST(HelpFile, PackageHelpFileCoversEveryContext) {
    HelpFile file;
    ASSERT_TRUE(HelpFile::Load(ZOR_SOURCE_DIR "/package/ZOR.HLP", file));
    // Kept by hand: a context added to the program is checked only once its number is entered
    // here.
    const std::set<int> used = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 29, 30, 31, 32,
                                33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 47, 48, 49,
                                50, 51, 52, 53, 54, 55, 56, 57, 62, 63, 64, 65};
    for (int c : used)
        EXPECT_NE(file.find(static_cast<HelpContext>(c)), nullptr) << c;
    for (const HelpTopic& t : file.topics()) {
        EXPECT_FALSE(t.title.empty());
        for (const HelpReference& r : t.references)
            EXPECT_NE(file.find(r.target), nullptr) << t.title << " -> " << r.target;
        for (const std::string& l : t.lines)
            EXPECT_LE(l.size(), 76u) << t.title << ": " << l;
    }
}

// Lists of references with a description beside each read as two columns on the screen: a
// reference shows shorter than it is written, so the source must not be what lines up.
TEST(HelpFile, PackageHelpListsLineUpAsShown) {
    HelpFile file;
    ASSERT_TRUE(HelpFile::Load(ZOR_SOURCE_DIR "/package/ZOR.HLP", file));
    int lists = 0;
    for (const HelpTopic& t : file.topics()) {
        // For each line that starts with a reference followed by two or more blanks and a
        // text: the indentation and the column of that text.
        std::map<std::size_t, std::pair<std::size_t, std::size_t>> rows;
        for (const HelpReference& r : t.references) {
            const std::string& l = t.lines[r.line];
            if (r.column == 0 || l.find_first_not_of(' ') != r.column) continue;
            const std::size_t end = r.column + r.length;
            const std::size_t text = l.find_first_not_of(' ', end);
            // A single blank means running text. With column 2 and length 5, end is 7, so the text
            // must start at 9 or later.
            if (text == std::string::npos || text < end + 2) continue;
            rows[r.line] = {r.column, text};
        }
        // rows is sorted by line number, so next is the following row; the two are compared only
        // if they stand on adjoining lines with the same indentation.
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            const auto next = std::next(it);
            if (next == rows.end() || next->first != it->first + 1 ||
                next->second.first != it->second.first)
                continue;
            // Counts pairs of neighbouring rows, so a list of four adds three.
            ++lists;
            EXPECT_EQ(next->second.second, it->second.second)
                << Cp437ToUtf8(t.lines[it->first]) << "\n"
                << Cp437ToUtf8(t.lines[next->first]);
        }
    }
    // Fails if the search above finds hardly anything, which would let the comparisons pass
    // without testing much.
    EXPECT_GT(lists, 20);
}

// Only what can be a help file: no FIFO waited for, nothing larger than a help file read.
TEST(HelpFile, LoadRefusesWhatIsNoHelpFile) {
    HelpFile file;
    EXPECT_FALSE(HelpFile::Load("/nonexistent/ZOR.HLP", file));
    EXPECT_FALSE(HelpFile::Load(ZOR_SOURCE_DIR, file));
    test::TempDir dir;
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(HelpFile::Load(dir.file("fifo"), file));
    const std::string sparse = dir.write("sparse", "");
    // Gives the file a size of 20 GiB without writing data. The cast comes before the shift, which
    // would overflow a 32-bit int.
    ASSERT_EQ(::truncate(sparse.c_str(), off_t(20) << 30), 0);
    EXPECT_FALSE(HelpFile::Load(sparse, file));
    const std::string help = dir.write("ZOR.HLP", ".topic 3 Drei\nText\n");
    ASSERT_TRUE(HelpFile::Load(help, file));
    EXPECT_NE(file.find(3), nullptr);
}

} // namespace
} // namespace zor
