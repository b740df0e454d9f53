#pragma once
// A window that shows a text file.
#include "platform/tui/editor/editor_dialogs.h"
#include "platform/tui/frame/window.h"
#include "platform/tui/widgets/list_viewer.h"

#include <string>
#include <vector>

namespace zor::tui {

class FileViewer : public Scroller {
  public:
    static constexpr std::size_t kMaxLineLength = 255;

    FileViewer(const Rect& bounds, ScrollBar* hScrollBar, ScrollBar* vScrollBar,
               const std::string& fileName);
    void draw() override;
    bool valid(Command command) override;

    // Reads the file: lines of at most 255 characters (longer ones are cut), UTF-8 when the
    // file is valid UTF-8, else CP437. False when it cannot be opened or is too large for the
    // memory left.
    bool readFile(const std::string& fileName);
    std::size_t lineCount() const { return lineCount_; }
    // The last read failed for lack of memory.
    bool tooLarge() const { return tooMuch_; }
    // Line n as shown.
    std::u32string line(std::size_t n) const;

  private:
    static constexpr std::size_t kMarkEvery = 32;
    // The text of the line starting at `start`, without its line end.
    std::string_view rawLine(std::size_t start) const;
    // Where the next line begins, given where a line's text ends (at its line end or the
    // file's end).
    std::size_t pastLineEnd(std::size_t end) const;
    // Where the line after the one starting at `start` begins.
    std::size_t nextLine(std::size_t start) const;
    std::size_t lineStart(std::size_t n) const;

    // The file as read, decoded line by line when drawn; beside it only where every
    // kMarkEvery-th line starts, so that the viewer holds little more than the file.
    std::string bytes_;
    bool utf8_ = false;
    std::vector<std::size_t> marks_;
    std::size_t lineCount_ = 0;
    bool ok_ = false;
    bool tooMuch_ = false;
};

// The viewer window; when the file cannot be opened it tells the dialogs (OpenError, or
// OutOfMemory for a file too large for the memory left) and is not valid().
class FileWindow : public Window {
  public:
    FileWindow(const Rect& bounds, const std::string& fileName, EditorDialogs& dialogs, int number);
    FileViewer* viewer = nullptr;
};

} // namespace zor::tui
