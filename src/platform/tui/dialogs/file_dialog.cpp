/*
 * Lets the user pick a file or change the working directory, with the text of an input line
 * deciding the result in both cases. The lists keep no entries of their own but read the vector of
 * their dialog, so that vector and the list's range have to change together. While a list has the
 * focus, moving through it copies the focused entry into the input line. Ending the dialog with
 * anything but Cancel goes through valid(), which interprets that line and may list another
 * directory, report an error and keep the dialog open. The file dialog hands back a path; the
 * directory dialog changes the process's directory itself.
 */
#include "platform/tui/dialogs/file_dialog.h"

#include "common/cp437.h"
#include "platform/sys/editor_files.h"
#include "platform/tui/core/root.h"
#include "platform/tui/dialogs/msgbox.h"
#include "platform/tui/frame/history.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/input_line.h"
#include "platform/tui/widgets/static_text.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace zor::tui {
namespace {

// The dialog runs in a tree, so it has a root to show the box on.
void ShowError(const View& dialog, std::string_view text) {
    if (Root* root = dialog.root()) MessageBox(*root, text, mfError | mfOKButton);
}

// The slash marks a directory. inputPath() compares the input line with this same text to
// recognise a list entry, so the list and the input line must both keep using it.
std::string Shown(const zor::DirEntry& e) {
    return zor::FileNameForDisplay(e.name) + (e.isDirectory ? "/" : "");
}

// A negative maxLen would become a huge size_t and return the whole text; the max turns it into an
// empty result.
std::string Cut(const std::string& s, int maxLen) {
    return s.substr(0, static_cast<std::size_t>(std::max(maxLen, 0)));
}

// The tail of a long text, so that the end of a path stays visible.
std::string Tail(const std::string& s, int width) {
    // The mark in front takes one column, so width - 1 bytes of the text remain: "/home/user" at
    // width 5 becomes the mark and "user". At width 1 the mark stands alone.
    if (width <= 0) return {};
    if (static_cast<int>(s.size()) <= width) return s;
    return "\xAE" + s.substr(s.size() - static_cast<std::size_t>(width - 1));
}

// Room for any path the system takes (PATH_MAX): a name cut to fit would name another file.
constexpr int kMaxPathInput = 4096;

// stat follows symbolic links, so a link to a directory counts as one. Any failure, such as a
// missing path or a forbidden parent, counts as no directory.
bool IsDir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

FileList::FileList(const Rect& bounds, ScrollBar* bar, FileDialog& dialog)
    : ListViewer(bounds, 1, bar), dialog_(dialog) {}

std::string FileList::getText(int item, int maxLen) const {
    if (item < 0 || item >= static_cast<int>(dialog_.entries_.size())) return {};
    return Cut(Shown(dialog_.entries_[static_cast<std::size_t>(item)]), maxLen);
}

void FileList::focusItem(int item) {
    ListViewer::focusItem(item);
    // The input line is overwritten only while the list has the focus. A refill from
    // readDirectory() also comes through here and must not replace the text when the focus is
    // elsewhere.
    if (getState(sfFocused) && item >= 0 && item < static_cast<int>(dialog_.entries_.size()) &&
        dialog_.fileNameLine)
        dialog_.fileNameLine->setText(Shown(dialog_.entries_[static_cast<std::size_t>(item)]));
    // The constructor creates the pane after the list, so the pointer can still be null here.
    if (dialog_.infoPane) dialog_.infoPane->drawView();
}

void FileList::selectItem(int item) {
    ListViewer::selectItem(item);
    if (item < 0 || item >= static_cast<int>(dialog_.entries_.size())) return;
    // Written whether or not the list has the focus, and before the broadcast, so that a close
    // started by cmDefault finds this entry in the input line.
    dialog_.fileNameLine->setText(Shown(dialog_.entries_[static_cast<std::size_t>(item)]));
    Message(&dialog_, evBroadcast, cmDefault, this);
}

FileInfoPane::FileInfoPane(const Rect& bounds, FileDialog& dialog)
    : View(bounds), dialog_(dialog) {}

// There is a single entry, so 1 is the one colour index that draw() can use.
Palette FileInfoPane::getPalette() const {
    return Palette("\x1E", 1);
}

std::string FileInfoPane::entryLine() const {
    const FileList* list = dialog_.fileList;
    if (!list || list->focused < 0 || list->focused >= static_cast<int>(dialog_.entries().size()))
        return {};
    const zor::DirEntry& e = dialog_.entries()[static_cast<std::size_t>(list->focused)];
    std::string name = Shown(e);
    std::string size = e.isDirectory ? "Directory" : std::to_string(e.size);
    char date[32] = "";
    // The parent entry shows no date; date stays an empty string and the tail ends after the size
    // column.
    if (e.name != "..") {
        std::tm tm{};
        localtime_r(&e.modified, &tm);
        std::strftime(date, sizeof date, "%d.%m.%Y %H:%M", &tm);
    }
    std::string line = name;
    std::string tail = size + "  " + date;
    // The name gets what the right-hand part leaves. In a pane 47 wide, 45 columns are usable;
    // "1234", two spaces and a 16-character date take 22, one space separates, and the name is cut
    // or padded to 22. When the tail fills the width, room is 0 or less and the name disappears.
    int width = std::max(this->size.x - 2, 0);
    int room = width - static_cast<int>(tail.size()) - 1;
    if (room < static_cast<int>(line.size())) line = Cut(line, std::max(room, 0));
    line.resize(static_cast<std::size_t>(std::max(room, 0)), ' ');
    return line + " " + tail;
}

void FileInfoPane::draw() {
    // writeChar and writeStr take palette indices.
    const std::uint8_t color = 1;
    // Both rows are blanked first, because a shorter text would leave the end of the previous one
    // on the screen.
    writeChar(0, 0, ' ', color, size.x);
    writeChar(0, 1, ' ', color, size.x);
    writeStr(1, 0,
             Tail(zor::FileNameForDisplay(zor::JoinPath(dialog_.directory(), dialog_.wildcard())),
                  size.x - 2),
             color);
    writeStr(1, 1, entryLine(), color);
}

FileDialog::FileDialog(std::string wildcard, std::string title, std::string inputName,
                       std::uint16_t options, int historyId)
    : Dialog(Rect(0, 0, 49, 19), std::move(title)) {
    // The parameter options hides the view's member of the same name, hence this->.
    this->options |= ofCentered;
    std::string start = zor::CurrentDirectory();
    // A pattern with a slash also chooses the starting directory: it is made absolute against the
    // current directory and then split into directory and pattern. An empty pattern becomes "*.*".
    if (wildcard.find('/') != std::string::npos) {
        std::string full = zor::ExpandPath(wildcard, start);
        start = zor::DirectoryOf(full);
        wildcard = zor::BaseName(full);
    }
    directory_ = start;
    wildcard_ = wildcard.empty() ? "*.*" : wildcard;

    fileNameLine = new InputLine(Rect(3, 3, 31, 4), kMaxPathInput);
    insert(fileNameLine);
    insert(new Label(Rect(2, 2, 3 + CStrLen(inputName), 3), inputName, fileNameLine));
    insert(new History(Rect(31, 3, 34, 4), fileNameLine, historyId));
    auto* bar = new ScrollBar(Rect(33, 6, 34, 16));
    insert(bar);
    fileList = new FileList(Rect(3, 6, 33, 16), bar, *this);
    insert(fileList);
    insert(new Label(Rect(2, 5, 9, 6), "~F~iles", fileList));
    // Both buttons send cmFileOpen, so the flag changes the title and nothing else. Without
    // fdOKButton the title is Open, whatever the other bits are.
    if (options & fdOKButton)
        insert(new Button(Rect(36, 3, 46, 5), "O~K~", cmFileOpen, bfDefault));
    else
        insert(new Button(Rect(36, 3, 46, 5), "~O~pen", cmFileOpen, bfDefault));
    insert(new Button(Rect(36, 6, 46, 8), "Cancel", cmCancel, bfNormal));
    infoPane = new FileInfoPane(Rect(1, 16, 48, 18), *this);
    insert(infoPane);
    // Must follow the creation of the list and the pane, since readDirectory() uses both without a
    // null check. The pattern is written afterwards, and the input line is selected last so that
    // typing starts there.
    readDirectory();
    fileNameLine->setText(zor::FileNameForDisplay(wildcard_));
    fileNameLine->select();
}

void FileDialog::readDirectory() {
    entries_ = zor::ListDirectory(directory_, wildcard_);
    // The range is set after the entries are replaced, and topItem goes back to 0 so that the
    // scroll position of a longer listing is not kept. With an empty listing, focusItem(0) is
    // still called; the bounds check in FileList::focusItem() covers that.
    fileList->setRange(static_cast<int>(entries_.size()));
    fileList->topItem = 0;
    fileList->focusItem(0);
    fileList->drawView();
    infoPane->drawView();
}

void FileDialog::setFileName(const std::string& path) {
    // An empty name leaves the pattern in the input line.
    if (path.empty()) return;
    fileNameLine->setText(zor::FileNameForDisplay(path));
}

std::string FileDialog::inputPath() const {
    const std::string& text = fileNameLine->text();
    // A name taken from the list keeps its exact bytes, even where CP437 cannot show them.
    int f = fileList->focused;
    // The match is against the focused entry alone. A focused directory "docs" shows as "docs/"
    // and is returned with its slash; once the user edits the text the match fails and the typed
    // characters are converted instead.
    if (f >= 0 && f < static_cast<int>(entries_.size()) &&
        text == Shown(entries_[static_cast<std::size_t>(f)]))
        return entries_[static_cast<std::size_t>(f)].name +
               (entries_[static_cast<std::size_t>(f)].isDirectory ? "/" : "");
    return zor::FileNameFromInput(text);
}

bool FileDialog::accept() {
    zor::FileInput in = zor::InterpretFileInput(inputPath(), directory_, wildcard_);
    switch (in.kind) {
    case zor::FileInput::Empty:
        return false;
    // A pattern may come with a directory, so it is stored and then handled like a plain
    // directory: list again and stay open.
    case zor::FileInput::Wildcard:
        wildcard_ = in.pattern;
        [[fallthrough]];
    case zor::FileInput::Directory:
        // Checked before directory_ is assigned, so after an error the dialog still stands in the
        // directory it listed before.
        if (!IsDir(in.directory)) {
            ShowError(*this, "Invalid drive or directory.");
            fileNameLine->select();
            return false;
        }
        directory_ = in.directory;
        readDirectory();
        fileNameLine->setText(zor::FileNameForDisplay(wildcard_));
        fileNameLine->select();
        return false;
    case zor::FileInput::NotAFile:
        ShowError(*this,
                  zor::Utf8ToCp437("Keine reguläre Datei, sondern ein Gerät oder eine FIFO."));
        fileNameLine->select();
        return false;
    case zor::FileInput::File:
        // The one place that sets the result; fileName() is empty until a file has been accepted.
        fileName_ = in.path;
        return true;
    }
    return false;
}

void FileDialog::handleEvent(Event& event) {
    if (event.what == evCommand && event.message.command == cmFileOpen) {
        // Cleared before ending, and not passed on to Dialog. The input line is not examined here
        // but in valid(), when the dialog is asked whether cmFileOpen may end it.
        clearEvent(event);
        if (getState(sfModal)) endModal(cmFileOpen);
        return;
    }
    Dialog::handleEvent(event);
}

bool FileDialog::valid(Command command) {
    // These two skip accept(), so Cancel works whatever the input line holds. For other commands
    // the question has side effects: it can list another directory or show an error box.
    if (command == cmValid || command == cmCancel) return Dialog::valid(command);
    if (!accept()) return false;
    return Dialog::valid(command);
}

DirList::DirList(const Rect& bounds, ScrollBar* bar, ChDirDialog& dialog)
    : ListViewer(bounds, 1, bar), dialog_(dialog) {}

std::string DirList::getText(int item, int maxLen) const {
    if (item < 0 || item >= static_cast<int>(dialog_.tree_.size())) return {};
    const ChDirDialog::Entry& e = dialog_.tree_[static_cast<std::size_t>(item)];
    std::string name = e.depth == 0 ? "/" : zor::FileNameForDisplay(zor::BaseName(e.path));
    // The root has no indent and no branch, depth 1 has the branch alone, and each further level
    // adds two spaces: depth 3 gives four spaces before the branch.
    std::string indent(static_cast<std::size_t>(std::max(e.depth - 1, 0)) * 2, ' ');
    if (e.depth > 0) indent += "\xC0\xC4"; // └─
    return Cut(indent + name, maxLen);
}

void DirList::focusItem(int item) {
    ListViewer::focusItem(item);
    // The list shows base names, but the input line gets the full path, so the choice does not
    // depend on the directory shown.
    if (getState(sfFocused) && item >= 0 && item < static_cast<int>(dialog_.tree_.size()) &&
        dialog_.dirInput)
        dialog_.dirInput->setText(
            zor::FileNameForDisplay(dialog_.tree_[static_cast<std::size_t>(item)].path));
}

void DirList::selectItem(int item) {
    ListViewer::selectItem(item);
    if (item < 0 || item >= static_cast<int>(dialog_.tree_.size())) return;
    dialog_.showDirectory(dialog_.tree_[static_cast<std::size_t>(item)].path);
}

ChDirDialog::ChDirDialog(int historyId) : Dialog(Rect(0, 0, 60, 18), "Change Directory") {
    options |= ofCentered;
    dirInput = new InputLine(Rect(3, 3, 43, 4), kMaxPathInput);
    insert(dirInput);
    insert(new Label(Rect(2, 2, 19, 3), "Directory ~n~ame", dirInput));
    insert(new History(Rect(43, 3, 46, 4), dirInput, historyId));
    auto* bar = new ScrollBar(Rect(43, 6, 44, 16));
    insert(bar);
    dirList = new DirList(Rect(3, 6, 43, 16), bar, *this);
    insert(dirList);
    insert(new Label(Rect(2, 5, 19, 6), "Directory ~t~ree", dirList));
    insert(new Button(Rect(47, 3, 57, 5), "O~K~", cmOK, bfDefault));
    insert(new Button(Rect(47, 6, 57, 8), "~C~hdir", cmChangeDir, bfNormal));
    insert(new Button(Rect(47, 9, 57, 11), "~R~evert", cmRevert, bfNormal));
    insert(new Button(Rect(47, 12, 57, 14), "Cancel", cmCancel, bfNormal));
    original_ = zor::CurrentDirectory();
    showDirectory(original_);
    dirInput->select();
}

void ChDirDialog::showDirectory(const std::string& dir) {
    shown_ = dir;
    tree_.clear();
    tree_.push_back({"/", 0});
    // Expects an absolute path, as the scan starts behind the first slash. "/home/u" gives "/" at
    // depth 0, "/home" at 1 and "/home/u" at 2, with its subdirectories at 3. For "/" the loop
    // does not run.
    int depth = 0;
    std::string path;
    std::size_t i = 1;
    while (i < dir.size()) {
        std::size_t slash = dir.find('/', i);
        if (slash == std::string::npos) slash = dir.size();
        path += "/" + dir.substr(i, slash - i);
        tree_.push_back({path, ++depth});
        i = slash + 1;
    }
    // Taken before the subdirectories are appended, so that the focus lands on the shown directory
    // and not on its last child.
    int current = static_cast<int>(tree_.size()) - 1;
    for (const zor::DirEntry& e : zor::ListDirectory(dir, "*"))
        if (e.isDirectory && e.name != "..")
            tree_.push_back({zor::JoinPath(dir, e.name), depth + 1});
    dirList->setRange(static_cast<int>(tree_.size()));
    dirList->focusItem(current);
    dirList->drawView();
    // Set explicitly, because DirList::focusItem() writes the input line only while the list has
    // the focus.
    dirInput->setText(zor::FileNameForDisplay(shown_));
}

bool ChDirDialog::changeToInput() {
    std::string text = zor::FileNameFromInput(dirInput->text());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // An empty line counts as agreement with the directory already shown. Otherwise a relative
    // path is resolved against shown_, not against the process's current directory, which may
    // differ while browsing.
    if (text.empty()) return true;
    std::string dir = zor::ExpandPath(text, shown_);
    if (!IsDir(dir)) {
        ShowError(*this, "Invalid directory.");
        dirInput->select();
        return false;
    }
    // An unchanged directory is not listed again, which keeps the focus and scroll position of the
    // tree.
    if (dir != shown_) showDirectory(dir);
    return true;
}

void ChDirDialog::handleEvent(Event& event) {
    if (event.what == evCommand) {
        switch (event.message.command) {
        // The result is not needed here: on failure changeToInput() has already shown its error,
        // and the dialog stays open either way.
        case cmChangeDir:
            // The input line follows the tree's focus, so it names the choice either way.
            changeToInput();
            clearEvent(event);
            return;
        case cmRevert:
            // Puts back the view alone. The process has not left the original directory yet, since
            // chdir waits for valid().
            showDirectory(original_);
            clearEvent(event);
            return;
        default:
            break;
        }
    }
    Dialog::handleEvent(event);
}

bool ChDirDialog::valid(Command command) {
    if (command == cmValid || command == cmCancel) return Dialog::valid(command);
    if (!changeToInput()) return false;
    // changeToInput() must come first, as it brings shown_ up to date with the input line. A
    // directory can pass that check and still fail here, for example without search permission;
    // the dialog then stays open.
    if (::chdir(shown_.c_str()) != 0) {
        ShowError(*this, "Invalid directory.");
        return false;
    }
    return Dialog::valid(command);
}

} // namespace zor::tui
