/*
 * Connects the text editing of EditorCore to the screen: keys, mouse, commands and scroll bar
 * messages become calls on the core, which holds the text, cursor, selection and scroll position.
 * updateAfterChange() then carries that state back out to the screen cursor, the indicator, the
 * scroll bars and the cells. Saving compares a stamp of the file on the disk with the one kept
 * from loading or the last save, and asks before it writes over a difference. The window creates
 * the bars and the indicator first, because the editor takes them as pointers.
 */
#include "platform/tui/editor/file_editor.h"

#include "common/cp437.h"
#include "platform/sys/editor_files.h"
#include "platform/tui/frame/gadgets.h"
#include "platform/tui/widgets/scroll_bar.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace zor::tui {

zor::FindDialogData FileEditor::findData;
zor::ReplaceDialogData FileEditor::replaceData;

namespace {

// Switched on and off as one set with the focus, see setState().
const CommandSet& EditorCommands() {
    static const CommandSet set{cmSave, cmSaveAs, cmFind, cmReplace, cmSearchAgain, cmUndo};
    return set;
}

// Brings a letter typed with or without Ctrl to the same capital, so the second key of a Ctrl+Q
// pair works both ways: code 6 gives 'A' + 6 - 1 = 'F', and 'f' (102) gives 102 - 32 = 70, also
// 'F'.
char ControlLetter(unsigned char c) {
    if (c >= 1 && c <= 26) return static_cast<char>('A' + c - 1);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    return static_cast<char>(c);
}

} // namespace

FileEditor::FileEditor(const Rect& bounds, ScrollBar* h, ScrollBar* v, Indicator* ind,
                       std::string fileName, EditorDialogs& dialogs)
    : View(bounds), hScrollBar(h), vScrollBar(v), indicator(ind), dialogs_(dialogs),
      fileName_(std::move(fileName)) {
    options |= ofSelectable;
    growMode = gfGrowHiX | gfGrowHiY;
    // Without broadcasts handleEvent() would not hear that a scroll bar moved.
    eventMask |= evBroadcast;
    // At least one cell, even when the bounds are empty.
    core.width = static_cast<std::size_t>(std::max(size.x, 1));
    core.height = static_cast<std::size_t>(std::max(size.y, 1));
    if (!fileName_.empty()) {
        // Taken before the reading, so that a change made while the file is read shows up as a
        // difference at the next save.
        stamp_ = StampOf(fileName_);
        try {
            std::string bytes;
            // The file and its buffer, with room to edit: at most a third of what is left.
            const std::uint64_t available = AvailableMemory();
            // Tells a file over the limit from one that failed to read; the two get different
            // messages. With 300 MB available the limit is 100 MB, and an available value of 0
            // sets no limit.
            bool tooLarge = false;
            switch (zor::ReadWholeFile(fileName_, bytes, available ? available / 3 : UINT64_MAX,
                                       &tooLarge)) {
            case zor::ReadResult::Ok:
                core.buffer = zor::EditBuffer::FromBytes(bytes);
                break;
            // The text stays empty and stamp_.exists is false, so save() will ask if somebody
            // creates the file in the meantime.
            case zor::ReadResult::Missing:
                break;
            case zor::ReadResult::Failed:
                dialogs_.notice(tooLarge ? EditorDialogs::Notice::OutOfMemory
                                         : EditorDialogs::Notice::ReadError,
                                tooLarge ? std::string() : fileName_);
                // A constructor has no result to return; valid(cmValid) hands this flag on.
                loaded_ = false;
                break;
            }
        } catch (const std::bad_alloc&) {
            dialogs_.notice(EditorDialogs::Notice::OutOfMemory, "");
            loaded_ = false;
        }
    }
    showCursor();
    updateAfterChange();
}

// An editor destroyed while it has the focus would otherwise leave its commands enabled with
// nobody to carry them out.
FileEditor::~FileEditor() {
    if (getState(sfFocused)) enableEditorCommands(false);
}

// Two entries, which draw() asks for as mapColor(1) for plain text and mapColor(2) for the
// selection.
Palette FileEditor::getPalette() const {
    return Palette("\x06\x07", 2);
}

void FileEditor::enableEditorCommands(bool enable) {
    if (enable)
        enableCommands(EditorCommands());
    else
        disableCommands(EditorCommands());
}

void FileEditor::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    // Only the editor of the active window saves: every window on the desktop is sfActive,
    // but only the selected one's editor is on the focus chain (F2 plots everywhere else).
    if (flag == sfFocused) enableEditorCommands(enable);
}

// The base class must set the new size first, since the core's width and height are taken from it.
// A smaller view can leave the cursor outside, hence the scrolling before the redraw.
void FileEditor::changeBounds(const Rect& bounds) {
    View::changeBounds(bounds);
    core.width = static_cast<std::size_t>(std::max(size.x, 1));
    core.height = static_cast<std::size_t>(std::max(size.y, 1));
    core.scrollToCursor();
    updateAfterChange();
}

void FileEditor::updateAfterChange() {
    setCursor(static_cast<int>(core.cursorColumn() - core.leftColumn),
              static_cast<int>(core.cursor.line - core.topLine));
    setState(sfCursorIns, core.overwrite);
    if (indicator) indicator->setValue(core.cursor.line, core.cursorColumn(), core.buffer.modified);
    updateScrollBars();
    drawView();
}

// Builds each screen row in memory and writes it in one go. A line is walked from its first byte
// even when scrolled to the right, because the column of a character depends on the tabs and
// multi-byte characters before it.
void FileEditor::draw() {
    std::uint8_t normal = mapColor(1);
    std::uint8_t selected = mapColor(2);
    const zor::EditBuffer& b = core.buffer;
    zor::TextPos selStart = core.selectionStart(), selEnd = core.selectionEnd();
    std::vector<Cell> row(static_cast<std::size_t>(std::max(size.x, 0)));
    for (int y = 0; y < size.y; ++y) {
        std::fill(row.begin(), row.end(), Cell{U' ', normal});
        std::size_t ln = core.topLine + static_cast<std::size_t>(y);
        if (ln < b.lineCount()) {
            const std::string& line = b.line(ln);
            std::size_t col = 0;
            // The first column past the view; the walk over a long line ends there.
            std::size_t right = core.leftColumn + row.size();
            for (std::size_t o = 0; o < line.size() && col < right;) {
                std::size_t len = 1;
                char32_t ch = line[o] == '\t' ? U' ' : b.charAt(line, o, len);
                // Control characters have no glyph of their own in Unicode, so they are shown as
                // their CP437 symbols. Tabs have become blanks by now.
                if (ch < 32 || ch == 127)
                    ch = zor::Cp437ToUnicode(static_cast<unsigned char>(ch), true);
                // A tab runs to the next tab stop: with a tab size of 8, one at column 10 ends at
                // (10 / 8 + 1) * 8 = 16. Other characters take one column.
                std::size_t next = line[o] == '\t' ? (col / zor::EditBuffer::kTabSize + 1) *
                                                         zor::EditBuffer::kTabSize
                                                   : col + 1;
                zor::TextPos here{ln, o};
                // The end is exclusive, so with anchor and cursor equal nothing is marked.
                std::uint8_t attr = (here >= selStart && here < selEnd) ? selected : normal;
                // Columns left of the view are counted but not stored, so a tab cut by the left
                // edge still shows its remaining blanks.
                for (; col < next; ++col)
                    if (col >= core.leftColumn && col < right)
                        row[col - core.leftColumn] = Cell{ch, attr};
                o += len;
            }
        }
        writeBuf(0, y, size.x, 1, row.data());
    }
}

// Yes lets the window close only if the save succeeds; a failed write or a cancelled name keeps
// the text open. No closes without saving, and Cancel refuses.
bool FileEditor::valid(Command command) {
    if (command == cmValid) return loaded_;
    if ((command == cmClose || command == cmQuit) && modified()) {
        const Answer answer = dialogs_.saveModified(fileName_);
        if (answer == Answer::Yes) return save();
        return answer == Answer::No;
    }
    return true;
}

// A failed stat() gives the default stamp, so a file that was missing and still is compares equal.
// Device and inode reveal a file replaced by another one of the same size and time.
FileEditor::FileStamp FileEditor::StampOf(const std::string& name) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.seconds = st.st_mtim.tv_sec;
    stamp.nanoseconds = st.st_mtim.tv_nsec;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    return stamp;
}

// The question is asked only when the stamps differ, so a new file that still does not exist is
// written at once.
bool FileEditor::save() {
    if (fileName_.empty()) return saveAs();
    // Saving would silently undo a change made meanwhile by somebody else.
    if (StampOf(fileName_) != stamp_ && dialogs_.saveOverChanged(fileName_) != Answer::Yes)
        return false;
    return saveTo(fileName_);
}

// Works on a copy of the name: after a cancel or a failed write the editor keeps its old name. An
// empty name counts as a cancel.
bool FileEditor::saveAs() {
    std::string name = fileName_;
    if (!dialogs_.saveAsName(name) || name.empty()) return false;
    if (!saveTo(name)) return false;
    fileName_ = name;
    // The window title is made from fileName_, so the frame has to be drawn again.
    if (owner) owner->drawView();
    return true;
}

// On failure the modified mark and the stamp stay as they were, so the text still counts as
// unsaved. The messages name the file that SaveFileWithBackup() reports in failed.
bool FileEditor::saveTo(const std::string& name) {
    std::string failed;
    zor::SaveResult r;
    try {
        r = zor::SaveFileWithBackup(name, core.buffer.toBytes(), failed);
    } catch (const std::bad_alloc&) {
        dialogs_.notice(EditorDialogs::Notice::OutOfMemory, "");
        return false;
    }
    if (r == zor::SaveResult::CreateFailed) {
        dialogs_.notice(EditorDialogs::Notice::CreateError, failed);
        return false;
    }
    if (r == zor::SaveResult::WriteFailed) {
        dialogs_.notice(EditorDialogs::Notice::WriteError, failed);
        return false;
    }
    core.buffer.modified = false;
    // Stamped anew after the write, or the next save would take our own change for somebody
    // else's.
    stamp_ = StampOf(name);
    updateAfterChange();
    return true;
}

// Runs the search with the shared data, without a dialog for its terms; find(), replace() and
// searchAgain() all end here.
void FileEditor::doSearch(bool replacing) {
    if (!replacing) {
        if (!core.findNext(findData.find, findData.options))
            dialogs_.notice(EditorDialogs::Notice::SearchFailed, "");
        updateAfterChange();
        return;
    }
    // The core calls back with the occurrence selected. It must be drawn before the question
    // appears, and its screen position goes along so that the dialog can take account of it.
    std::size_t found = core.replace(replaceData, [this] {
        updateAfterChange();
        zor::TextPos start = core.selectionStart();
        std::size_t col = core.buffer.column(start);
        Point where = makeGlobal({static_cast<int>(col) - static_cast<int>(core.leftColumn),
                                  static_cast<int>(start.line) - static_cast<int>(core.topLine)});
        return dialogs_.confirmReplace(where);
    });
    // Occurrences the user declined count as found, so refusing them all brings no message.
    if (found == 0) dialogs_.notice(EditorDialogs::Notice::SearchFailed, "");
    updateAfterChange();
}

// The dialog edits a copy, so a cancel leaves the shared data and the kind of the last search
// untouched.
void FileEditor::find() {
    FindDialogData data = findData;
    if (!dialogs_.find(data)) return;
    findData = data;
    lastWasReplace_ = false;
    doSearch(false);
}

void FileEditor::replace() {
    ReplaceDialogData data = replaceData;
    if (!dialogs_.replace(data)) return;
    replaceData = data;
    lastWasReplace_ = true;
    doSearch(true);
}

// With no text to look for, which is the case before the first search, the find dialog opens
// instead.
void FileEditor::searchAgain() {
    const std::string& text = lastWasReplace_ ? replaceData.find : findData.find;
    if (text.empty()) return find();
    doSearch(lastWasReplace_);
}

// Returns true when the key is used up, even if it changed nothing; false leaves the event to
// others. The caller redraws, so the cases here only act on the core.
bool FileEditor::handleKey(const KeyEvent& key) {
    using zor::EditAction;
    KeyCode code = key.keyCode;
    bool shift = (key.shiftState & kbShift) != 0;
    bool ctrl = (key.shiftState & kbCtrlShift) != 0;
    // The key after Ctrl+Q. The flag is cleared first, so whatever follows ends the pair, and a
    // key without a meaning here is swallowed rather than typed.
    if (ctrlQ_) {
        ctrlQ_ = false;
        switch (ControlLetter(key.charCode())) {
        case 'F':
            find();
            return true;
        case 'A':
            replace();
            return true;
        case 'R':
            core.act(EditAction::TextStart, shift);
            return true;
        case 'C':
            core.act(EditAction::TextEnd, shift);
            return true;
        case 'Y': {
            // Drops an old selection first; otherwise it would be extended to the line end and
            // deleted too.
            core.anchor = core.cursor;
            core.act(EditAction::LineEnd, true);
            core.act(EditAction::Delete);
            return true;
        }
        default:
            return true;
        }
    }
    switch (code) {
    case kbLeft:
        core.act(ctrl ? EditAction::WordLeft : EditAction::Left, shift);
        return true;
    case kbRight:
        core.act(ctrl ? EditAction::WordRight : EditAction::Right, shift);
        return true;
    // Ctrl with an arrow can come as a code of its own or as the plain arrow with the Ctrl bit
    // set; both move by words. Home, End and the page keys are treated likewise.
    case kbCtrlLeft:
        core.act(EditAction::WordLeft, shift);
        return true;
    case kbCtrlRight:
        core.act(EditAction::WordRight, shift);
        return true;
    case kbUp:
        core.act(EditAction::Up, shift);
        return true;
    case kbDown:
        core.act(EditAction::Down, shift);
        return true;
    case kbHome:
        core.act(ctrl ? EditAction::TextStart : EditAction::LineStart, shift);
        return true;
    case kbEnd:
        core.act(ctrl ? EditAction::TextEnd : EditAction::LineEnd, shift);
        return true;
    case kbCtrlHome:
    case kbCtrlPgUp:
        core.act(EditAction::TextStart, shift);
        return true;
    case kbCtrlEnd:
    case kbCtrlPgDn:
        core.act(EditAction::TextEnd, shift);
        return true;
    case kbPgUp:
        core.act(ctrl ? EditAction::TextStart : EditAction::PageUp, shift);
        return true;
    case kbPgDn:
        core.act(ctrl ? EditAction::TextEnd : EditAction::PageDown, shift);
        return true;
    case kbBack:
        core.act(EditAction::Backspace);
        return true;
    case kbDel:
        // Shift+Del and Ctrl+Del would cut and clear through a clipboard, which there is
        // none of.
        if (!shift && !ctrl) core.act(EditAction::Delete);
        return true;
    case kbIns:
        if (!shift && !ctrl) core.act(EditAction::ToggleInsert);
        return true;
    case kbEnter:
        core.act(EditAction::Enter);
        return true;
    case kbTab:
        core.act(EditAction::Tab);
        return true;
    default:
        break;
    }
    if (code == CtrlKey('Y')) return core.act(EditAction::DeleteLine), true;
    if (code == CtrlKey('Z') || code == CtrlKey('U')) return core.act(EditAction::Undo), true;
    if (code == CtrlKey('F')) return find(), true;
    if (code == CtrlKey('R')) return replace(), true;
    if (code == CtrlKey('L')) return searchAgain(), true;
    if (code == CtrlKey('S')) return save(), true;
    if (code == CtrlKey('Q')) return ctrlQ_ = true, true;
    // Only codes with an empty high byte are text. The character is CP437 and the core takes
    // Unicode, hence the conversion.
    if ((code & 0xFF00) == 0 && key.charCode() >= 32) {
        core.type(zor::Cp437ToUnicode(key.charCode()));
        return true;
    }
    return false;
}

// Handles a press and the whole drag after it, returning only when the mouse loop ends.
void FileEditor::trackMouse(Event& event) {
    auto place = [this](Point global, bool extend) {
        Point p = makeLocal(global);
        // Outside the view each mouse event scrolls one step, then the point is clamped to the
        // edge: with 20 rows, row 25 moves topLine down by one and selects to row 19. Scrolling
        // down stops once the last line is on the bottom row, at topLine 80 for 100 lines.
        if (p.y < 0 && core.topLine > 0) --core.topLine;
        if (p.y >= size.y &&
            core.topLine + static_cast<std::size_t>(size.y) < core.buffer.lineCount())
            ++core.topLine;
        if (p.x < 0 && core.leftColumn > 0) --core.leftColumn;
        if (p.x >= size.x) ++core.leftColumn;
        int x = std::clamp(p.x, 0, std::max(size.x - 1, 0));
        int y = std::clamp(p.y, 0, std::max(size.y - 1, 0));
        core.clickAt(static_cast<std::size_t>(x), static_cast<std::size_t>(y), extend);
        updateAfterChange();
    };
    if (event.mouse.doubleClick) {
        place(event.mouse.where, false);
        // One character forward before going back, so that a click on the first letter stays with
        // its word. In "foo bar" a click at offset 5 goes to 6, back to 4, and the loop below
        // stops at 7, which selects "bar".
        core.cursor = core.buffer.wordLeft(core.buffer.next(core.cursor));
        core.anchor = core.cursor;
        zor::TextPos stop = core.cursor;
        const std::string& l = core.buffer.line(stop.line);
        while (stop.offset < l.size() && l[stop.offset] != ' ' && l[stop.offset] != '\t')
            stop = core.buffer.next(stop);
        core.cursor = stop;
        updateAfterChange();
        clearEvent(event);
        return;
    }
    place(event.mouse.where, (event.mouse.shiftState & kbShift) != 0);
    // The loop overwrites its event, so it gets a copy; the original is cleared at the end.
    Event e = event;
    while (mouseEvent(e, evMouseMove | evMouseAuto))
        place(e.mouse.where, true);
    clearEvent(event);
}

// Running out of memory during an edit, a search or a save ends in a message here instead of
// leaving the event loop as an exception.
void FileEditor::handleEvent(Event& event) {
    View::handleEvent(event);
    try {
        switch (event.what) {
        case evKeyDown:
            if (handleKey(event.keyDown)) {
                updateAfterChange();
                clearEvent(event);
            }
            break;
        case evMouseDown:
            if (event.mouse.buttons & mbLeftButton) trackMouse(event);
            break;
        case evBroadcast:
            if (event.message.command == cmScrollBarChanged &&
                (event.message.infoPtr == hScrollBar || event.message.infoPtr == vScrollBar)) {
                // A bar that does not exist leaves its direction as it is.
                std::size_t top =
                    vScrollBar ? static_cast<std::size_t>(vScrollBar->value) : core.topLine;
                std::size_t left =
                    hScrollBar ? static_cast<std::size_t>(hScrollBar->value) : core.leftColumn;
                // When the bars already agree with the core there is nothing to redraw.
                if (top != core.topLine || left != core.leftColumn) {
                    // Kept to the last line; the subtraction relies on the buffer having at least
                    // one line.
                    core.topLine = std::min(top, core.buffer.lineCount() - 1);
                    core.leftColumn = left;
                    updateAfterChange();
                }
            }
            break;
        case evCommand:
            switch (event.message.command) {
            case cmSave:
                save();
                break;
            case cmSaveAs:
                saveAs();
                break;
            case cmFind:
                find();
                break;
            case cmReplace:
                replace();
                break;
            case cmSearchAgain:
                searchAgain();
                break;
            case cmUndo:
                core.act(zor::EditAction::Undo);
                break;
            default:
                // Returns without clearing, so that a command of somebody else's travels on.
                return;
            }
            updateAfterChange();
            clearEvent(event);
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        dialogs_.notice(EditorDialogs::Notice::OutOfMemory, "");
        clearEvent(event);
    }
}

// The last line can be scrolled up to the top row. A page is one row less than the view, which
// keeps a line of the old page in sight.
void FileEditor::updateScrollBars() {
    if (vScrollBar)
        vScrollBar->setParams(static_cast<int>(core.topLine), 0,
                              static_cast<int>(core.buffer.lineCount() - 1),
                              std::max(size.y - 1, 1), 1);
    if (hScrollBar) {
        // Grows with the scroll position so that the value stays in range: leftColumn 300 in a
        // view 78 wide gives 378 instead of 255.
        int limit = std::max<int>(255, static_cast<int>(core.leftColumn) + size.x);
        hScrollBar->setParams(static_cast<int>(core.leftColumn), 0, limit, std::max(size.x / 2, 1),
                              1);
    }
}

Indicator::Indicator(const Rect& bounds) : View(bounds) {
    // Both edges follow the owner's bottom, which keeps the indicator on the lower frame line.
    growMode = gfGrowLoY | gfGrowHiY;
}

Palette Indicator::getPalette() const {
    // Active frame, frame icons, passive frame.
    return Palette("\x02\x03\x01", 3);
}

void Indicator::setValue(std::size_t line, std::size_t column, bool modified) {
    // Called after every change of the editor, so an unchanged value must not cost a redraw.
    if (line == line_ && column == column_ && modified == modified_) return;
    line_ = line;
    column_ = column;
    modified_ = modified;
    drawView();
}

// Positions are held from 0 and shown from 1. The first character is the modified mark or a blank,
// which draw() relies on.
std::string Indicator::text() const {
    return std::string(modified_ ? "*" : " ") + " " + std::to_string(line_ + 1) + ":" +
           std::to_string(column_ + 1) + " ";
}

void Indicator::draw() {
    // Drawn as the frame is: double lines only while the window has the focus and is not
    // being dragged.
    bool active = owner && owner->getState(sfFocused) && !owner->getState(sfDragging);
    std::uint8_t frame = active ? 0xCD : 0xC4;
    std::uint8_t color = active ? 1 : 3;
    writeChar(0, 0, frame, color, size.x);
    std::string t = text();
    // Centred, but not left of the view: a 6 character text in 14 cells starts at 4.
    int x = std::max(0, (size.x - static_cast<int>(t.size())) / 2);
    if (modified_) writeChar(0, 0, '*', active ? 2 : color);
    // Leaves out the mark, which has its own place in the first cell.
    writeStr(x, 0, t.substr(1), color);
}

// The base gets an empty title because getTitle() makes it from the editor's current name.
EditWindow::EditWindow(const Rect& bounds, std::string fileName, EditorDialogs& dialogs, int number)
    : Window(bounds, std::string(), number) {
    options |= ofTileable;
    ScrollBar* v = standardScrollBar(true);
    // Starts at 18, clear of the indicator, which ends before column 16.
    ScrollBar* h = standardScrollBar(false, 18);
    auto* ind = new Indicator(Rect(2, size.y - 1, 16, size.y));
    insert(ind);
    editor = new FileEditor(interior(), h, v, ind, std::move(fileName), dialogs);
    insert(editor);
}

// Returns a reference, so the text is kept in a member and holds until the next call. The editor
// is still null while the constructor inserts the other views.
const std::string& EditWindow::getTitle(int) const {
    titleText_ = editor && !editor->fileName().empty() ? zor::FileNameForDisplay(editor->fileName())
                                                       : "Untitled";
    return titleText_;
}

void EditWindow::sizeLimits(Point& min, Point& max) {
    Window::sizeLimits(min, max);
    // Replaces the minimum of the base class, whose maximum stays.
    min = {24, 6};
}

} // namespace zor::tui
