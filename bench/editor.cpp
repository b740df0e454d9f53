// How fast the editor takes a 10 MB file: the edit buffer loading it, editing in the middle,
// searching it through without a hit and writing it back; and the editor window opening it,
// drawing 200 pages on the way down, going to the end and typing there, then the viewer
// opening it beside. Each against the plain code for the same job, timed back to back.
#include "platform/tui/backends/headless_backend.h"
#include "platform/tui/editor/edit_buffer.h"
#include "platform/tui/editor/file_editor.h"
#include "platform/tui/editor/file_viewer.h"
#include "platform/tui/frame/program.h"

#include "ratio_reporter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace zor;
using namespace zor::tui;

namespace {

constexpr std::size_t kBytes = 10u * 1024 * 1024;

// Whole lines are appended until the text has at least kBytes, so it ends on a line end and
// overshoots by less than one line. The reserve covers that overshoot and spares the loop a
// reallocation.
std::string TenMegabytes(std::string_view line) {
    std::string text;
    text.reserve(kBytes + line.size());
    while (text.size() < kBytes)
        text += line;
    return text;
}

double Seconds(const auto& job) {
    const double start = ThreadSeconds();
    job();
    return ThreadSeconds() - start;
}

// The edit buffer's job done with a vector of lines, each with its line end.
std::size_t PlainBufferJob(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The line keeps its '\n', so joining the lines later gives the bytes back unchanged. A
        // last line without one runs to the end of the bytes.
        end = end == std::string::npos ? bytes.size() : end + 1;
        lines.emplace_back(bytes, start, end - start);
        start = end;
    }
    std::string& middle = lines[lines.size() / 2];
    // The tail is copied before replace cuts it off. The middle line needs at least 3 bytes, or
    // substr throws. The reference is not used after the insert below, which may move the strings.
    const std::string tail = middle.substr(3);
    middle.replace(3, std::string::npos, "x\r\n");
    lines.insert(lines.begin() + long(lines.size() / 2) + 1, "y" + tail);
    lines.front().erase(0, 1);
    const std::string_view what = "nirgends";
    // tolower is undefined for negative values other than EOF, so bytes from 0x80 up must pass
    // through unsigned char first.
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    bool found = false;
    for (const std::string& l : lines)
        found = found || std::search(l.begin(), l.end(), what.begin(), what.end(), same) != l.end();
    std::string back;
    // The break and the two letters add 4 bytes (x, CR, LF, y) and the erased first character
    // takes 1 away, hence 3 more than the input.
    back.reserve(bytes.size() + 3);
    for (const std::string& l : lines)
        back += l;
    return back.size() + (found ? 1 : 0);
}

std::size_t BufferJob(const std::string& bytes) {
    EditBuffer b = EditBuffer::FromBytes(bytes);
    const std::size_t middle = b.lineCount() / 2;
    // Splits the middle line as the plain job does. That job counts the break as CR LF, so the
    // totals in main agree only if this '\n' also adds two bytes to the output.
    b.insert({middle, 3}, "x\ny");
    b.erase({0, 0}, b.next({0, 0}));
    TextPos s, e;
    const bool found = b.find("nirgends", {0, 0}, {}, s, e);
    return b.toBytes().size() + (found ? 1 : 0);
}

// The window's job done plainly: the file read and its lines indexed, 200 pages of 23 lines
// decoded from UTF-8 into a screen of cells, the last page, a character typed at the end,
// and the file read and indexed again for the viewer with its first page.
struct PlainScreen {
    std::vector<char32_t> cells = std::vector<char32_t>(80 * 25);
    // Draws into rows 1 to 23 and columns 1 to 78, leaving the outer cells of the 80 x 25 screen
    // as a window frame would. Rows past the last line stay blank and longer lines are cut at 78
    // characters.
    void page(const std::string& text, const std::vector<std::size_t>& starts, std::size_t top) {
        for (std::size_t row = 0; row < 23; ++row) {
            char32_t* out = &cells[(row + 1) * 80];
            std::fill(out, out + 80, U' ');
            if (top + row >= starts.size()) continue;
            std::size_t i = starts[top + row], col = 0;
            while (i < text.size() && text[i] != '\n' && col < 78) {
                const unsigned char c = static_cast<unsigned char>(text[i]);
                // The lead byte gives the length of the sequence, and the mask below keeps its
                // payload bits. For C3 A4, n is 2, C3 & 1F is 3, and 3 << 6 | 24 gives E4, the
                // letter ä. The text must hold whole sequences, since the bytes that follow are
                // read without a check.
                const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
                for (std::size_t k = 1; k < n; ++k)
                    cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
                out[1 + col++] = cp;
                i += n;
            }
        }
    }
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::size_t> LineStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    // A '\n' that ends the text opens no further line: "a\nb\n" gives the starts 0 and 2.
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        if (i + 1 < text.size()) starts.push_back(i + 1);
    return starts;
}

std::size_t PlainWindowJob(const std::string& path) {
    PlainScreen screen;
    std::string text = ReadWhole(path);
    const std::vector<std::size_t> starts = LineStarts(text);
    // 201 pages: the first one and 200 steps down, like the opening flush and the 200 page-downs
    // in WindowJob. A step of 22 on 23 rows keeps one line in view.
    for (std::size_t p = 0; p <= 200; ++p)
        screen.page(text, starts, p * 22);
    text.insert(text.size(), "x");
    screen.page(text, starts, starts.size() - 23);
    const std::string viewed = ReadWhole(path);
    const std::vector<std::size_t> viewedStarts = LineStarts(viewed);
    screen.page(viewed, viewedStarts, 0);
    // Cell 81 is row 1, column 1, the first one that page writes text to.
    return text.size() + viewedStarts.size() + screen.cells[81];
}

class BenchProgram : public Program {
  public:
    explicit BenchProgram(Backend& b) : Program(b) { initViews(); }
};

// Tells nothing: the file is there.
class SilentDialogs : public EditorDialogs {
  public:
    void notice(Notice, const std::string&) override {}
    // Questions are refused at once, so no run can stop to wait for a user.
    Answer saveModified(const std::string&) override { return Answer::No; }
    Answer saveOverChanged(const std::string&) override { return Answer::No; }
    bool saveAsName(std::string&) override { return false; }
    bool find(FindDialogData&) override { return false; }
    bool replace(ReplaceDialogData&) override { return false; }
    Answer confirmReplace(Point) override { return Answer::Cancel; }
};

// Hands the key straight to the view without the program's event loop, which is why WindowJob
// flushes the screen itself.
void Key(View* v, KeyCode code) {
    Event e = Event::key(code, 0);
    v->handleEvent(e);
}

std::size_t WindowJob(const std::string& path) {
    HeadlessBackend backend(80, 25);
    BenchProgram program(backend);
    SilentDialogs dialogs;
    auto* w = new EditWindow(program.deskTop->getExtent(), path, dialogs);
    program.deskTop->insert(w);
    program.flushScreen();
    for (int i = 0; i < 200; ++i) {
        Key(w->editor, kbPgDn);
        program.flushScreen();
    }
    Key(w->editor, kbCtrlEnd);
    Key(w->editor, 'x');
    program.flushScreen();
    auto* v = new FileWindow(program.deskTop->getExtent(), path, dialogs, 1);
    program.deskTop->insert(v);
    program.flushScreen();
    const std::size_t line = w->editor->core.cursor.line;
    // Clears the mark left by the typed x before the program is torn down. Nothing here saves, so
    // each round opens the same file.
    w->editor->core.buffer.modified = false;
    return line + v->viewer->lineCount();
}

} // namespace

int main() {
    const std::string bytes = TenMegabytes("0123456789 eine Zeile mit Messwerten 1.5 2.5\r\n");
    // Checked before timing, since a ratio means little unless both sides do the same work. The
    // 46-byte line makes 227952 lines or 10485792 bytes, so the plain job returns 10485795.
    if (BufferJob(bytes) != PlainBufferJob(bytes)) {
        std::fputs("bench_editor: the edit buffer and the plain lines disagree\n", stderr);
        return 1;
    }
    // Editor time over plain time, so 2.0 means the edit buffer takes twice as long.
    const double buffer =
        MedianOfRatios([&] { return Seconds([&] { BufferJob(bytes); }); },
                       [&] { return Seconds([&] { PlainBufferJob(bytes); }); }, 9);

    // The process id keeps runs going on at the same time from sharing a file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("bench_editor_" + std::to_string(::getpid()) + ".dat");
    {
        // The stream must be closed, and so flushed, before the first job reads the file; the end
        // of this block does that.
        std::ofstream out(path, std::ios::binary);
        out << TenMegabytes("  1.2345   6.7890  12.5  Messreihe mit einem l\xc3\xa4ngeren Text\n");
    }
    WindowJob(path); // the file in the page cache
    const double window = MedianOfRatios([&] { return Seconds([&] { WindowJob(path); }); },
                                         [&] { return Seconds([&] { PlainWindowJob(path); }); }, 7);
    std::filesystem::remove(path);

    std::puts("10 MB of text, each against plain code for the same job (CPU time, median of "
              "rounds):");
    PrintGoal("edit buffer: load, edit, search, save", buffer, 2.0);
    PrintGoal("editor window: open, 200 pages, end, viewer", window, 4.0);
    return 0;
}
