#pragma once
// The text editor: the editing view, its position indicator and the editor window.
#include "platform/tui/editor/editor_core.h"
#include "platform/tui/editor/editor_dialogs.h"
#include "platform/tui/frame/window.h"

#include <string>

namespace zor::tui {

class ScrollBar;

class Indicator;

class FileEditor : public View {
  public:
    // Reads the file; a name of no existing file gives an empty text under that name, an
    // empty name an untitled text. A file that cannot be read is reported through dialogs
    // and the editor is not valid(). dialogs must outlive the editor.
    FileEditor(const Rect& bounds, ScrollBar* hScrollBar, ScrollBar* vScrollBar,
               Indicator* indicator, std::string fileName, EditorDialogs& dialogs);
    ~FileEditor() override;

    // The last search, shared by every editor of the program.
    static zor::FindDialogData findData;
    static zor::ReplaceDialogData replaceData;

    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;
    void changeBounds(const Rect& bounds) override;
    bool valid(Command command) override;
    Palette getPalette() const override;

    bool save();   // false when the user cancelled or writing failed
    bool saveAs(); // asks for a name
    bool modified() const { return core.buffer.modified; }
    const std::string& fileName() const { return fileName_; }

    // Searches with the find data, or repeats the last find or replace.
    void find();
    void replace();
    void searchAgain();

    zor::EditorCore core;
    ScrollBar* hScrollBar;
    ScrollBar* vScrollBar;
    Indicator* indicator;

  private:
    // What the file on the disk was when it was read or last saved: a later difference is
    // somebody else's change.
    struct FileStamp {
        bool exists = false;
        long long size = 0, seconds = 0, nanoseconds = 0;
        unsigned long long device = 0, inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::string& name);
    bool saveTo(const std::string& name);
    void doSearch(bool replacing);
    void updateAfterChange();
    void updateScrollBars();
    void enableEditorCommands(bool enable);
    bool handleKey(const KeyEvent& key);
    void trackMouse(Event& event);
    EditorDialogs& dialogs_;
    std::string fileName_;
    bool loaded_ = true;
    bool ctrlQ_ = false;
    bool lastWasReplace_ = false;
    FileStamp stamp_;
};

// Line, column and the modified mark, in the lower frame line of the editor window.
class Indicator : public View {
  public:
    explicit Indicator(const Rect& bounds);
    void draw() override;
    Palette getPalette() const override;
    void setValue(std::size_t line, std::size_t column, bool modified);
    std::string text() const;

  private:
    std::size_t line_ = 0, column_ = 0;
    bool modified_ = false;
};

class EditWindow : public Window {
  public:
    EditWindow(const Rect& bounds, std::string fileName, EditorDialogs& dialogs,
               int number = wnNoNumber);
    const std::string& getTitle(int maxSize) const override;
    void sizeLimits(Point& min, Point& max) override;

    FileEditor* editor = nullptr;

  private:
    mutable std::string titleText_;
};

} // namespace zor::tui
