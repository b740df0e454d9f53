#pragma once
// The auxiliary commands: viewing and editing files, the documentation, the directory, the
// command shell, colours, mouse and help.
#include "app/editor_messages.h"
#include "platform/tui/dialogs/color_dialog.h"
#include "platform/tui/editor/file_editor.h"
#include "platform/tui/frame/program.h"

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

// What the commands need of the application shell.
struct AuxiliaryContext {
    tui::Program& program;
    tui::EditorDialogs& editorDialogs; // of the editor windows the commands open
    std::int16_t& windowCounter;       // WindowCounter
    // FileBesideProgram: the path of a file in the program's directory.
    std::function<std::string(std::string_view)> fileBesideProgram;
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

// The help window of a help file for a context; null (after the error box) when the file
// cannot be read.
tui::View* MakeHelpWindow(tui::Program& program, const std::string& helpFile,
                          std::uint16_t context);

} // namespace zor::app
