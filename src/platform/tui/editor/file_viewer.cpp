#include "platform/tui/editor/file_viewer.h"

#include "common/cp437.h"
#include "platform/sys/text_file.h"

#include <algorithm>
#include <new>

namespace zor::tui {

std::function<void(const std::string&)> FileWindow::errorHook;

namespace {

// Decodes a line in the file's encoding; control characters show as their screen symbols.
std::u32string Decode(std::string_view line, bool utf8) {
    std::u32string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        char32_t cp = c;
        std::size_t n = 1;
        if (c == '\t') {
            do
                out += U' ';
            while (out.size() % 8 != 0);
            ++i;
            continue;
        }
        if (utf8 && c >= 0x80) {
            n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
            cp = c & (0x7F >> n);
            for (std::size_t k = 1; k < n && i + k < line.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
        } else if (!utf8 || c < 32 || c == 127) {
            cp = zor::Cp437ToUnicode(c, true);
        }
        out += cp;
        i += n;
    }
    return out;
}

} // namespace

FileViewer::FileViewer(const Rect& bounds, ScrollBar* h, ScrollBar* v, const std::string& fileName)
    : Scroller(bounds, h, v) {
    growMode = gfGrowHiX | gfGrowHiY;
    ok_ = readFile(fileName);
}

bool FileViewer::readFile(const std::string& fileName) {
    lines_.clear();
    std::string bytes;
    if (zor::ReadWholeFile(fileName, bytes) != zor::ReadResult::Ok) return false;
    bool utf8 = zor::IsValidUtf8(bytes);
    std::size_t longest = 0;
    try {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= bytes.size(); ++i) {
            if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') continue;
            if (i == bytes.size() && start == i) break;
            std::u32string line = Decode(std::string_view(bytes).substr(start, i - start), utf8);
            if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
            longest = std::max(longest, line.size());
            lines_.push_back(std::move(line));
            if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n') ++i;
            start = i + 1;
        }
    } catch (const std::bad_alloc&) {
        // Show what fitted.
    }
    setLimit(static_cast<int>(longest), static_cast<int>(lines_.size()));
    return true;
}

bool FileViewer::valid(Command command) {
    if (command == cmValid) return ok_;
    return true;
}

void FileViewer::draw() {
    std::uint8_t color = mapColor(1);
    std::vector<Cell> row(static_cast<std::size_t>(std::max(size.x, 0)));
    for (int y = 0; y < size.y; ++y) {
        std::fill(row.begin(), row.end(), Cell{U' ', color});
        std::size_t ln = static_cast<std::size_t>(delta.y + y);
        if (delta.y + y >= 0 && ln < lines_.size()) {
            const std::u32string& line = lines_[ln];
            for (int x = 0; x < size.x; ++x) {
                std::size_t col = static_cast<std::size_t>(delta.x + x);
                if (col < line.size()) row[static_cast<std::size_t>(x)].ch = line[col];
            }
        }
        writeBuf(0, y, size.x, 1, row.data());
    }
}

FileWindow::FileWindow(const Rect& bounds, const std::string& fileName, int number)
    : Window(bounds, zor::FileNameForDisplay(fileName), number) {
    options |= ofTileable;
    ScrollBar* v = standardScrollBar(true);
    ScrollBar* h = standardScrollBar(false);
    viewer = new FileViewer(interior(), h, v, fileName);
    insert(viewer);
    if (!viewer->valid(cmValid) && errorHook)
        errorHook("Cannot open file " + zor::FileNameForDisplay(fileName) + ".");
}

} // namespace zor::tui
