#pragma once
// The text editor: the editing view, its position indicator and the editor window.
#include "platform/tui/editor/editor_core.h"
#include "platform/tui/frame/window.h"

#include <functional>
#include <string>

namespace zor::tui {

class ScrollBar;

// The situations in which the editor asks its owner program (the dialog hook).
enum EditorDialogCode : int {
    edOutOfMemory = 0,
    edReadError = 1,      // info: const std::string* file name
    edWriteError = 2,     // info: const std::string* file name
    edCreateError = 3,    // info: const std::string* file name
    edSaveModify = 4,     // info: const std::string* file name
    edSaveUntitled = 5,   // info: null
    edSaveAs = 6,         // info: std::string* file name to edit
    edFind = 7,           // info: FindDialogData*
    edSearchFailed = 8,   // info: null
    edReplace = 9,        // info: ReplaceDialogData*
    edReplacePrompt = 10, // info: Point* screen position of the occurrence
};
using EditorDialogHook = std::function<Command(int code, void* info)>;

class Indicator;

class FileEditor : public View {
  public:
    // Reads the file; a name of no existing file gives an empty text under that name, an
    // empty name an untitled text. A file that cannot be read is reported through the
    // dialog hook and the editor is not valid().
    FileEditor(const Rect& bounds, ScrollBar* hScrollBar, ScrollBar* vScrollBar,
               Indicator* indicator, std::string fileName);
    ~FileEditor() override;

    // Shared by every editor of the program.
    static EditorDialogHook editorDialog; // answers cmCancel until the program sets one
    static zor::FindDialogData findData;
    static zor::ReplaceDialogData replaceData;

    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;
    void changeBounds(const Rect& bounds) override;
    bool valid(Command command) override;
    Palette getPalette() const override;

    bool save();   // false when the user cancelled or writing failed
    bool saveAs(); // asks for a name (edSaveAs)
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
    bool saveTo(const std::string& name);
    void doSearch(bool replacing);
    void updateAfterChange();
    void updateScrollBars();
    void enableEditorCommands(bool enable);
    bool handleKey(const KeyEvent& key);
    void trackMouse(Event& event);
    std::string fileName_;
    bool loaded_ = true;
    bool ctrlQ_ = false;
    bool lastWasReplace_ = false;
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
    EditWindow(const Rect& bounds, std::string fileName, int number = wnNoNumber);
    const std::string& getTitle(int maxSize) const override;
    void sizeLimits(Point& min, Point& max) override;

    FileEditor* editor = nullptr;

  private:
    mutable std::string titleText_;
};

} // namespace zor::tui
