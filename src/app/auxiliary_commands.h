#pragma once
// The auxiliary commands: viewing and editing files, the documentation, the directory, the
// command shell, colours, mouse and help, with the editor's dialogs and messages.
#include "platform/tui/dialogs/color_dialog.h"
#include "platform/tui/dialogs/file_dialog.h"
#include "platform/tui/editor/editor_core.h"
#include "platform/tui/editor/file_editor.h"
#include "platform/tui/frame/program.h"
#include "platform/tui/widgets/cluster.h"
#include "platform/tui/widgets/input_line.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zor::app {

// Help contexts of these commands.
inline constexpr std::uint16_t hcFileViewer = 6;
inline constexpr std::uint16_t hcChangeDir = 29;
inline constexpr std::uint16_t hcMouseDialog = 30;
inline constexpr std::uint16_t hcColorDialog = 31;
inline constexpr std::uint16_t hcDocumentation = 64;
inline constexpr std::uint16_t hcEditor = 65;

inline constexpr int kFindHistory = 10;
inline constexpr int kReplaceHistory = 11;

// What the commands need of the application shell.
struct AuxiliaryContext {
    tui::Program& program;
    tui::EditorDialogs& editorDialogs; // of the editor windows the commands open
    std::int16_t& windowCounter;       // WindowCounter
    // FileBesideProgram: the path of a file in the program's directory.
    std::function<std::string(std::string_view)> fileBesideProgram;
};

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
    bool saveAsName(std::string& fileName) override;
    bool find(FindDialogData& data) override;
    bool replace(ReplaceDialogData& data) override;
    Answer confirmReplace(tui::Point occurrence) override;

  private:
    tui::Program& program_;
};

// Opens an editor window over the whole desktop of the program, asking the user through
// dialogs; null when it could not be built.
tui::EditWindow* OpenEditorWindow(tui::Program& program, tui::EditorDialogs& dialogs,
                                  const std::string& fileName, bool visible);

// The groups and items of the colour dialog.
std::vector<tui::ColorGroup> ColorGroups();

// The command handlers.
void ViewFile(AuxiliaryContext& ctx, std::string_view pattern);
void EditFile(AuxiliaryContext& ctx, std::string_view pattern);
void Documentation(AuxiliaryContext& ctx);
void ChangeDirectory(AuxiliaryContext& ctx);
void ShellToDos(AuxiliaryContext& ctx);
void ColorDialogCommand(AuxiliaryContext& ctx);
void MouseDialogCommand(AuxiliaryContext& ctx);

// The help window for a context, modal; the file is read anew each time.
void ShowHelpWindow(tui::Program& program, const std::string& helpFile, std::uint16_t context);

// Installs the viewer's error report, shown on the program.
void InstallAuxiliaryHooks(tui::Program& program);

// The help window of a help file for a context; null (after the error box) when the file
// cannot be read.
tui::View* MakeHelpWindow(tui::Program& program, const std::string& helpFile,
                          std::uint16_t context);

} // namespace zor::app
