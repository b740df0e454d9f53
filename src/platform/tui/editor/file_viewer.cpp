/*
 * Shows a file read-only in a scrolling view. The whole file is kept as raw bytes, with the start
 * of every kMarkEvery-th line noted, and lines are decoded only when measured or drawn. Measuring
 * and drawing share Walk(), so the scroll limits match what appears. The window reports a failed
 * reading through EditorDialogs.
 */
#include "platform/tui/editor/file_viewer.h"

#include "common/cp437.h"
#include "platform/sys/editor_files.h"
#include "platform/tui/frame/gadgets.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace zor::tui {

namespace {

// Walks the characters a line shows, at most `limit` of them: the file's encoding decoded,
// tabs expanded, control characters as their screen symbols.
template <class Emit> void Walk(std::string_view line, bool utf8, std::size_t limit, Emit emit) {
    // Counts screen cells, not bytes, so the limit can also end a tab halfway.
    std::size_t shown = 0;
    for (std::size_t i = 0; i < line.size() && shown < limit;) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        char32_t cp = c;
        std::size_t n = 1;
        if (c == '\t') {
            // At least one blank, then on to the next multiple of 8: from 3 shown it gives 5
            // blanks, from 8 it gives 8.
            do
                emit(U' ');
            while (++shown % 8 != 0 && shown < limit);
            ++i;
            continue;
        }
        if (utf8 && c >= 0x80) {
            // The lead byte tells the length, and 0x7F >> n keeps its data bits. C3 A9 has n = 2:
            // C3 & 1F = 3, then 3 << 6 | 29 = E9 in hex. This relies on the bytes having passed
            // IsValidUtf8().
            n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            cp = c & (0x7F >> n);
            for (std::size_t k = 1; k < n && i + k < line.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
        } else if (!utf8 || c < 32 || c == 127) {
            cp = zor::Cp437ToUnicode(c, true);
        }
        emit(cp);
        ++shown;
        i += n;
    }
}

std::size_t MemoryForFiles() {
    // What is left, less a third: the viewer needs the file and a little more.
    const std::uint64_t available = AvailableMemory();
    // Zero is taken as unknown and sets no limit.
    if (available == 0) return SIZE_MAX;
    return static_cast<std::size_t>(available / 3 * 2);
}

} // namespace

FileViewer::FileViewer(const Rect& bounds, ScrollBar* h, ScrollBar* v, const std::string& fileName)
    : Scroller(bounds, h, v) {
    growMode = gfGrowHiX | gfGrowHiY;
    ok_ = readFile(fileName);
}

// The line without its end. The result points into bytes_ and holds only while that is unchanged;
// a last line without an end runs to the end of the file.
std::string_view FileViewer::rawLine(std::size_t start) const {
    const std::size_t end = std::min(bytes_.find_first_of("\r\n", start), bytes_.size());
    return std::string_view(bytes_).substr(start, end - start);
}

// CR LF counts as one line end, a lone CR or LF as one each.
std::size_t FileViewer::pastLineEnd(std::size_t end) const {
    if (end >= bytes_.size()) return bytes_.size();
    if (bytes_[end] == '\r' && end + 1 < bytes_.size() && bytes_[end + 1] == '\n') return end + 2;
    return end + 1;
}

std::size_t FileViewer::nextLine(std::size_t start) const {
    return pastLineEnd(start + rawLine(start).size());
}

// Steps from the nearest mark before the line, so at most kMarkEvery - 1 lines are scanned. n must
// be below lineCount_, which the callers check.
std::size_t FileViewer::lineStart(std::size_t n) const {
    std::size_t start = marks_[n / kMarkEvery];
    for (std::size_t k = n % kMarkEvery; k > 0; --k)
        start = nextLine(start);
    return start;
}

std::u32string FileViewer::line(std::size_t n) const {
    std::u32string out;
    if (n >= lineCount_) return out;
    Walk(rawLine(lineStart(n)), utf8_, kMaxLineLength, [&](char32_t c) { out += c; });
    return out;
}

bool FileViewer::readFile(const std::string& fileName) {
    bytes_.clear();
    marks_.clear();
    lineCount_ = 0;
    tooMuch_ = false;
    try {
        bool tooLarge = false;
        if (zor::ReadWholeFile(fileName, bytes_, MemoryForFiles(), &tooLarge) !=
            zor::ReadResult::Ok) {
            tooMuch_ = tooLarge;
            return false;
        }
        bytes_.shrink_to_fit();
        // Decided once for the whole file: a single invalid sequence makes all of it CP437.
        utf8_ = zor::IsValidUtf8(bytes_);
        std::size_t longest = 0;
        // A last line without its line end counts; nothing after the last line end does.
        for (std::size_t start = 0; start < bytes_.size();) {
            if (lineCount_ % kMarkEvery == 0) marks_.push_back(start);
            const std::string_view raw = rawLine(start);
            start = pastLineEnd(start + raw.size());
            std::size_t shown = 0;
            Walk(raw, utf8_, kMaxLineLength, [&](char32_t) { ++shown; });
            longest = std::max(longest, shown);
            ++lineCount_;
        }
        setLimit(static_cast<int>(longest), static_cast<int>(lineCount_));
    } catch (const std::bad_alloc&) {
        // Marks and count may be out of step when memory runs out midway, so the partial result is
        // dropped.
        bytes_.clear();
        marks_.clear();
        lineCount_ = 0;
        tooMuch_ = true;
        return false;
    }
    return true;
}

bool FileViewer::valid(Command command) {
    if (command == cmValid) return ok_;
    return true;
}

void FileViewer::draw() {
    std::uint8_t color = mapColor(1);
    std::vector<Cell> row(static_cast<std::size_t>(std::max(size.x, 0)));
    std::size_t ln = static_cast<std::size_t>(std::max(delta.y, 0));
    // Looked up once; each further row continues from the end of the one before.
    std::size_t start = ln < lineCount_ ? lineStart(ln) : 0;
    for (int y = 0; y < size.y; ++y, ++ln) {
        std::fill(row.begin(), row.end(), Cell{U' ', color});
        if (delta.y + y >= 0 && ln < lineCount_) {
            const std::string_view raw = rawLine(start);
            start = pastLineEnd(start + raw.size());
            std::size_t col = 0;
            Walk(raw, utf8_, kMaxLineLength, [&](char32_t c) {
                // x wraps round for columns left of the view, which the test on col excludes. As
                // col is already advanced, column 10 with delta.x 10 passes as 11 > 10 and lands
                // in cell 0.
                const std::size_t x = col++ - static_cast<std::size_t>(delta.x);
                if (col > static_cast<std::size_t>(delta.x) && x < row.size()) row[x].ch = c;
            });
        }
        writeBuf(0, y, size.x, 1, row.data());
    }
}

FileWindow::FileWindow(const Rect& bounds, const std::string& fileName, EditorDialogs& dialogs,
                       int number)
    : Window(bounds, zor::FileNameForDisplay(fileName), number) {
    options |= ofTileable;
    ScrollBar* v = standardScrollBar(true);
    ScrollBar* h = standardScrollBar(false);
    viewer = new FileViewer(interior(), h, v, fileName);
    insert(viewer);
    // The viewer only records the failure, as it has no dialogs of its own.
    if (!viewer->valid(cmValid))
        dialogs.notice(viewer->tooLarge() ? EditorDialogs::Notice::OutOfMemory
                                          : EditorDialogs::Notice::OpenError,
                       fileName);
}

} // namespace zor::tui
