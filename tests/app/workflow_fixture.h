#pragma once
// The whole program on a headless screen with the sample files in the test's directory.
#include "app_fixture.h"
#include "support/command_output.h"
#include "support/recording_ui.h"
#include "support/state_helpers.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace zor::test {

// The number of characters of a UTF-8 text.
inline int Chars(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// A fit of X2 by 1 and X1 over the rows, computed as OK in the form dialog would.
inline void FitStraightLine(ProgramState& state, const std::vector<std::vector<Real>>& rows) {
    RecordingUi ui;
    SetData(state.data.dataTable, rows);
    state.form.enteredForm = Form({"X2", "1", "X1"});
    state.form.workingForm = state.form.enteredForm;
    ComputeFit(state.fitContext(ui));
    ASSERT_TRUE(state.fit.fitResult.computed);
}

// zorfit with these arguments: its standard output.
inline std::string Zorfit(const std::string& args) {
    return CommandOutput(std::string(ZOR_BINARY_DIR) + "/zorfit " + args + " 2>/dev/null");
}

class Workflow : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        for (const char* name : {"DICHTE", "DICHTE.ZOR", "Murks2"})
            std::filesystem::copy_file(std::filesystem::path(ZOR_SOURCE_DIR "/package") / name,
                                       dir / name);
    }

    std::string file(const std::string& name) const { return (dir / name).string(); }

    // A message box with this text (UTF-8) is on the screen; then its OK.
    void box(const std::string& text) {
        check([this, text] {
            EXPECT_NE(term.find(text).y, -1) << "no box with: " << text << "\n" << term.dump();
        });
        term.pushKey(tui::kbEnter);
    }
    // The file prompt with this title is open; the name is typed and confirmed.
    void prompt(const std::string& title, const std::string& name) {
        check([this, title] { EXPECT_NE(term.find(title).y, -1) << title << "\n" << term.dump(); });
        term.pushText(name);
        term.pushKey(tui::kbEnter);
    }
    // A Berechnen entry through the menu, by its shortcut letter.
    void berechnen(char letter) {
        term.pushKey(tui::AltKey('B'));
        term.pushText(std::string(1, letter));
    }
    template <class T> T* modal() const { return dynamic_cast<T*>(app->topView()); }

    // The windows on the desktop of a type, back to front.
    template <class T> std::vector<T*> windowsOf() const {
        std::vector<T*> found;
        for (tui::View* v : app->deskTop->windows())
            if (auto* w = dynamic_cast<T*>(v)) found.push_back(w);
        return found;
    }
};

} // namespace zor::test
