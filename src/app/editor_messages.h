#pragma once
// The editor's dialogs and messages as the program shows them: find, replace, the save-as
// file dialog, the placed replace question and the message boxes.
#include "platform/tui/dialogs/file_dialog.h"
#include "platform/tui/editor/editor_core.h"
#include "platform/tui/editor/editor_dialogs.h"
#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/cluster.h"
#include "platform/tui/widgets/input_line.h"

#include <string>

namespace zor::app {

// The editor's help topic, which lists the search keys too.
inline constexpr std::uint16_t hcEditor = 65;

inline constexpr int kFindHistory = 10;
inline constexpr int kReplaceHistory = 11;

class FindDialog : public tui::Dialog {
  public:
    FindDialog();
    tui::InputLine* findText = nullptr;
    tui::CheckBoxes* checkBoxes = nullptr;
};

class ReplaceDialog : public tui::Dialog {
  public:
    ReplaceDialog();
    tui::InputLine* findText = nullptr;
    tui::InputLine* newText = nullptr;
    tui::CheckBoxes* checkBoxes = nullptr;
};

FindDialog* BuildFindDialog();
ReplaceDialog* BuildReplaceDialog();

// Loading data into a dialog and reading it back.
void LoadData(FindDialog& d, const FindDialogData& data);
void StoreData(const FindDialog& d, FindDialogData& data);
void LoadData(ReplaceDialog& d, const ReplaceDialogData& data);
void StoreData(const ReplaceDialog& d, ReplaceDialogData& data);
void LoadData(tui::FileDialog& d, const std::string& fileName);
void StoreData(const tui::FileDialog& d, std::string& fileName);

// Runs a dialog modally on the desktop: null (refused by the memory check) gives cmCancel;
// data is loaded first and, unless the dialog was cancelled, read back. The dialog is
// deleted.
template <class D, class Data>
tui::Command RunDialogWithData(tui::Program& program, D* dialog, Data* data) {
    dialog = static_cast<D*>(program.validView(dialog));
    if (!dialog) return tui::cmCancel;
    if (data) LoadData(*dialog, *data);
    tui::Command c = program.execView(dialog);
    if (c != tui::cmCancel && data) StoreData(*dialog, *data);
    delete dialog;
    return c;
}

// Where the replace question goes (bounds on the desktop): at the top, or moved down when
// the occurrence lies in the upper rows and moving clears its row. desktop: the desktop's
// bounds on the screen; occurrence: the screen position of the text found.
tui::Rect ReplacePromptBounds(const tui::Rect& desktop, tui::Point occurrence);

// The editor's messages and dialogs as the program shows them: message boxes, the save-as
// file dialog, the find and replace dialogs and the placed replace question.
class EditorMessage : public tui::EditorDialogs {
  public:
    explicit EditorMessage(tui::Program& program) : program_(program) {}
    void notice(Notice notice, const std::string& fileName) override;
    Answer saveModified(const std::string& fileName) override;
    Answer saveOverChanged(const std::string& fileName) override;
    bool saveAsName(std::string& fileName) override;
    bool find(FindDialogData& data) override;
    bool replace(ReplaceDialogData& data) override;
    Answer confirmReplace(tui::Point occurrence) override;

  private:
    tui::Program& program_;
};

} // namespace zor::app
