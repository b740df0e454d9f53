#pragma once
// The file dialog and the change-directory dialog. File names are the file system's bytes;
// the input lines hold them as CP437 text.
#include "platform/sys/file_paths.h"
#include "platform/tui/frame/dialog.h"
#include "platform/tui/widgets/list_viewer.h"

#include <string>
#include <vector>

namespace zor::tui {

class InputLine;

inline constexpr Command cmFileOpen = 1001;
inline constexpr Command cmChangeDir = 1002;
inline constexpr Command cmRevert = 1003;

// File dialog options.
inline constexpr std::uint16_t fdOKButton = 0x0001;   // "O~K~" ends it
inline constexpr std::uint16_t fdOpenButton = 0x0002; // "~O~pen" ends it

class FileDialog;

class FileList : public ListViewer {
  public:
    FileList(const Rect& bounds, ScrollBar* bar, FileDialog& dialog);
    std::string getText(int item, int maxLen) const override;
    void focusItem(int item) override;
    void selectItem(int item) override;

  private:
    FileDialog& dialog_;
};

// The shown directory and pattern, and the focused entry's name, size and date.
class FileInfoPane : public View {
  public:
    FileInfoPane(const Rect& bounds, FileDialog& dialog);
    void draw() override;
    Palette getPalette() const override;
    std::string entryLine() const;

  private:
    FileDialog& dialog_;
};

class FileDialog : public Dialog {
  public:
    // wildcard: the initial pattern ("*.zor"), with an optional directory in front.
    FileDialog(std::string wildcard, std::string title, std::string inputName,
               std::uint16_t options, int historyId);

    void handleEvent(Event& event) override;
    bool valid(Command command) override;

    // The chosen file as a full path (after the dialog ended with anything but Cancel).
    const std::string& fileName() const { return fileName_; }
    // Puts a name into the input line (the data of the save-as dialog).
    void setFileName(const std::string& path);

    const std::string& directory() const { return directory_; }
    const std::string& wildcard() const { return wildcard_; }
    const std::vector<zor::DirEntry>& entries() const { return entries_; }
    void readDirectory();

    InputLine* fileNameLine = nullptr;
    FileList* fileList = nullptr;
    FileInfoPane* infoPane = nullptr;

  private:
    friend class FileList;
    // Acts on the input line; true when it named a file.
    bool accept();
    std::string inputPath() const;
    std::string directory_;
    std::string wildcard_;
    std::string fileName_;
    std::vector<zor::DirEntry> entries_;
};

class ChDirDialog;

// The directory tree: the path to the shown directory, then its subdirectories.
class DirList : public ListViewer {
  public:
    DirList(const Rect& bounds, ScrollBar* bar, ChDirDialog& dialog);
    std::string getText(int item, int maxLen) const override;
    void focusItem(int item) override;
    void selectItem(int item) override;

  private:
    ChDirDialog& dialog_;
};

class ChDirDialog : public Dialog {
  public:
    explicit ChDirDialog(int historyId);

    void handleEvent(Event& event) override;
    bool valid(Command command) override;

    // Shows a directory in the tree (not yet the current directory).
    void showDirectory(const std::string& dir);
    const std::string& shownDirectory() const { return shown_; }
    struct Entry {
        std::string path;
        int depth;
    };
    const std::vector<Entry>& tree() const { return tree_; }

    InputLine* dirInput = nullptr;
    DirList* dirList = nullptr;

  private:
    friend class DirList;
    bool changeToInput();
    std::string original_;
    std::string shown_;
    std::vector<Entry> tree_;
};

} // namespace zor::tui
