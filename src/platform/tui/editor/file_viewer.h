#pragma once
// A window that shows a text file.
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
    // file is valid UTF-8, else CP437. False when it cannot be opened.
    bool readFile(const std::string& fileName);
    const std::vector<std::u32string>& lines() const { return lines_; }

  private:
    std::vector<std::u32string> lines_;
    bool ok_ = false;
};

// The viewer window; when the file cannot be opened it reports "Cannot open file <name>."
// through the message hook and is not valid().
class FileWindow : public Window {
  public:
    FileWindow(const Rect& bounds, const std::string& fileName, int number);
    FileViewer* viewer = nullptr;

    // Shows the error of a file that cannot be opened (the program sets it to a message box).
    static std::function<void(const std::string& text)> errorHook;
};

} // namespace zor::tui
