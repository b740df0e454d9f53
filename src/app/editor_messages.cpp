/*
 * Puts the editor's questions and messages on the screen and turns the user's choice into an
 * Answer, a bool or filled-in data. Find, replace and save-as go through RunDialogWithData, which
 * picks the LoadData and StoreData overloads by dialog type, leaves the data alone on cancel and
 * deletes the dialog. Notices and the save questions use plain message boxes. The replace question
 * is built and placed separately, so that it can keep clear of the text it asks about.
 */
#include "app/editor_messages.h"

#include "app/file_prompt.h"
#include "platform/sys/editor_files.h"
#include "platform/tui/dialogs/msgbox.h"
#include "platform/tui/frame/history.h"
#include "platform/tui/widgets/button.h"
#include "platform/tui/widgets/static_text.h"

#include <new>

namespace zor::app {

using tui::Command;
using tui::Rect;

FindDialog::FindDialog() : tui::Dialog(Rect(0, 0, 38, 12), "Find") {
    options |= tui::ofCentered;
    helpCtx = hcEditor; // the editor's topic lists the search keys
    findText = new tui::InputLine(Rect(3, 3, 32, 4), 80);
    insert(findText);
    insert(new tui::Label(Rect(2, 2, 15, 3), "~T~ext to find", findText));
    insert(new tui::History(Rect(32, 3, 35, 4), findText, kFindHistory));
    checkBoxes = new tui::CheckBoxes(Rect(3, 5, 35, 7), {"~C~ase sensitive", "~W~hole words only"});
    insert(checkBoxes);
    insert(new tui::Button(Rect(14, 9, 24, 11), "O~K~", tui::cmOK, tui::bfDefault));
    insert(new tui::Button(Rect(26, 9, 36, 11), "Cancel", tui::cmCancel, tui::bfNormal));
    // Comes after the inserts, so the dialog opens with the text field selected, whichever control
    // was added last.
    findText->select();
}

ReplaceDialog::ReplaceDialog() : tui::Dialog(Rect(0, 0, 40, 16), "Replace") {
    options |= tui::ofCentered;
    helpCtx = hcEditor;
    findText = new tui::InputLine(Rect(3, 3, 34, 4), 80);
    insert(findText);
    insert(new tui::Label(Rect(2, 2, 15, 3), "~T~ext to find", findText));
    // Shares its history list with the find dialog, so a text searched for there can be picked
    // here; replacement texts have a list of their own.
    insert(new tui::History(Rect(34, 3, 37, 4), findText, kFindHistory));
    newText = new tui::InputLine(Rect(3, 6, 34, 7), 80);
    insert(newText);
    insert(new tui::Label(Rect(2, 5, 12, 6), "~N~ew text", newText));
    insert(new tui::History(Rect(34, 6, 37, 7), newText, kReplaceHistory));
    checkBoxes = new tui::CheckBoxes(Rect(3, 8, 37, 12), {"~C~ase sensitive", "~W~hole words only",
                                                          "~P~rompt on replace", "~R~eplace all"});
    insert(checkBoxes);
    insert(new tui::Button(Rect(17, 13, 27, 15), "O~K~", tui::cmOK, tui::bfDefault));
    insert(new tui::Button(Rect(28, 13, 38, 15), "Cancel", tui::cmCancel, tui::bfNormal));
    findText->select();
}

FindDialog* BuildFindDialog() {
    return new FindDialog();
}
ReplaceDialog* BuildReplaceDialog() {
    return new ReplaceDialog();
}

void LoadData(FindDialog& d, const FindDialogData& data) {
    d.findText->setText(data.find);
    // Keeps the bits of the two check boxes alone: options of 13 (binary 1101) load as 1.
    d.checkBoxes->value = data.options & 3U;
}

void StoreData(const FindDialog& d, FindDialogData& data) {
    data.find = d.findText->text();
    // Replaces options as a whole, so higher bits set before do not outlast a confirmed dialog.
    data.options = static_cast<std::uint16_t>(d.checkBoxes->value & 3U);
}

void LoadData(ReplaceDialog& d, const ReplaceDialogData& data) {
    d.findText->setText(data.find);
    d.newText->setText(data.replace);
    // Four boxes here, hence four bits: 29 (binary 11101) loads as 13.
    d.checkBoxes->value = data.options & 15U;
}

void StoreData(const ReplaceDialog& d, ReplaceDialogData& data) {
    data.find = d.findText->text();
    data.replace = d.newText->text();
    data.options = static_cast<std::uint16_t>(d.checkBoxes->value & 15U);
}

// This pair lets a file dialog run through RunDialogWithData with a plain string as its data.
void LoadData(tui::FileDialog& d, const std::string& fileName) {
    d.setFileName(fileName);
}

void StoreData(const tui::FileDialog& d, std::string& fileName) {
    fileName = d.fileName();
}

// Computes in desktop coordinates but compares on the screen. For a desktop from (0,1) to (80,24)
// the box starts at x 20 and covers screen rows 2 to 8. An occurrence in row 5 moves it down by 23
// - 10 = 13, to rows 15 to 21; one in row 12 leaves it at the top.
tui::Rect ReplacePromptBounds(const tui::Rect& desktop, tui::Point occurrence) {
    constexpr int kWidth = 40, kHeight = 7;
    int x = (desktop.width() - kWidth) / 2;
    Rect box(x, 1, x + kWidth, 1 + kHeight);
    // The box's lower bound is exclusive, so with the added 1 the test also takes in the two rows
    // just below the box.
    int lowerEdge = desktop.a.y + box.b.y + 1; // on the screen
    int shift = desktop.height() - 10;
    // A desktop of 10 rows or fewer leaves no room to move, and the box stays at the top.
    if (occurrence.y <= lowerEdge && shift > 0) {
        Rect moved = box;
        moved.move(0, shift);
        bool covers =
            occurrence.y >= desktop.a.y + moved.a.y && occurrence.y < desktop.a.y + moved.b.y;
        // On a low desktop the two places overlap, and the moved box could cover the occurrence
        // itself; then the upper place is kept.
        if (!covers) box = moved;
    }
    return box;
}

namespace {

// Whatever is neither yes nor no counts as Cancel, including any other command that ends the box.
Answer AnswerOf(Command c) {
    return c == tui::cmYes ? Answer::Yes : c == tui::cmNo ? Answer::No : Answer::Cancel;
}

} // namespace

void EditorMessage::notice(Notice notice, const std::string& fileName) {
    using tui::mfError, tui::mfOKButton;
    const std::string name = zor::FileNameForDisplay(fileName);
    switch (notice) {
    case Notice::OutOfMemory:
        tui::MessageBox(program_, "Not enough memory for this operation.", mfError | mfOKButton);
        break;
    case Notice::ReadError:
        tui::MessageBox(program_, "Error reading file " + name + ".", mfError | mfOKButton);
        break;
    case Notice::WriteError:
        tui::MessageBox(program_, "Error writing file " + name + ".", mfError | mfOKButton);
        break;
    case Notice::CreateError:
        tui::MessageBox(program_, "Error creating file " + name + ".", mfError | mfOKButton);
        break;
    case Notice::SearchFailed:
        tui::MessageBox(program_, "Search string not found.", mfError | mfOKButton);
        break;
    case Notice::OpenError:
        tui::MessageBox(program_, "Cannot open file " + name + ".", mfError | mfOKButton);
        break;
    }
}

Answer EditorMessage::saveModified(const std::string& fileName) {
    // An empty name stands for a file not yet saved under one, so the question is worded without
    // it.
    const std::string text = fileName.empty()
                                 ? std::string("Save untitled file?")
                                 : zor::FileNameForDisplay(fileName) + " has been modified. Save?";
    return AnswerOf(tui::MessageBox(program_, text, tui::mfInformation | tui::mfYesNoCancel));
}

Answer EditorMessage::saveOverChanged(const std::string& fileName) {
    // \x84 is the byte for ä in code page 437. The escape ends there because the n after it is no
    // hexadecimal digit.
    const std::string text = zor::FileNameForDisplay(fileName) +
                             " wurde seit dem Lesen ge\x84ndert. Trotzdem speichern?";
    return AnswerOf(tui::MessageBox(program_, text, tui::mfConfirmation | tui::mfYesNoCancel));
}

bool EditorMessage::saveAsName(std::string& fileName) {
    auto* d = new tui::FileDialog("*.*", "Save file as", "~N~ame", tui::fdOKButton, kSaveAsHistory);
    d->helpCtx = hcFileName;
    // Hands the dialog over to be deleted. fileName is both the name offered and the result, and
    // stays as it was on cancel.
    return RunDialogWithData(program_, d, &fileName) != tui::cmCancel;
}

bool EditorMessage::find(FindDialogData& data) {
    return RunDialogWithData(program_, BuildFindDialog(), &data) != tui::cmCancel;
}

bool EditorMessage::replace(ReplaceDialogData& data) {
    return RunDialogWithData(program_, BuildReplaceDialog(), &data) != tui::cmCancel;
}

Answer EditorMessage::confirmReplace(tui::Point occurrence) {
    tui::Program* program = &program_;
    if (!program->deskTop) return Answer::Cancel;
    tui::Dialog* box = nullptr;
    try {
        box = tui::MakeMessageBox("Replace this occurence?",
                                  tui::mfInformation | tui::mfYesNoCancel, program->deskTop->size);
    } catch (const std::bad_alloc&) {
        // Too little memory for the box is answered like a missing desktop: Cancel, so nothing is
        // replaced without the user's consent.
        return Answer::Cancel;
    }
    Rect r = ReplacePromptBounds(program->deskTop->getBounds(), occurrence);
    // Centring is switched off so that it does not override the place computed above. The
    // complement is an int, hence the cast back to the width of options.
    box->options &= static_cast<std::uint16_t>(~tui::ofCentered);
    box->moveTo(r.a.x, r.a.y);
    Command c = program->execView(box);
    delete box;
    return AnswerOf(c);
}

} // namespace zor::app
