#pragma once
// EditorDialogs for tests: keeps what the editor asked, in order, and answers from a script.
#include "platform/tui/editor/editor_dialogs.h"

#include <deque>
#include <string>
#include <vector>

namespace zor::test {

class RecordingEditorDialogs : public tui::EditorDialogs {
  public:
    // What was asked, one entry a call.
    enum class Asked {
        OutOfMemory,
        ReadError,
        WriteError,
        CreateError,
        SearchFailed,
        OpenError,
        SaveModified,
        SaveUntitled,
        SaveOverChanged,
        SaveAs,
        Find,
        Replace,
        ReplacePrompt
    };

    void notice(Notice notice, const std::string& fileName) override {
        static constexpr Asked kAsked[] = {Asked::OutOfMemory,  Asked::ReadError,
                                           Asked::WriteError,   Asked::CreateError,
                                           Asked::SearchFailed, Asked::OpenError};
        asked.push_back(kAsked[static_cast<int>(notice)]);
        fileNames.push_back(fileName);
    }
    Answer saveModified(const std::string& fileName) override {
        asked.push_back(fileName.empty() ? Asked::SaveUntitled : Asked::SaveModified);
        fileNames.push_back(fileName);
        return next();
    }
    Answer saveOverChanged(const std::string& fileName) override {
        asked.push_back(Asked::SaveOverChanged);
        fileNames.push_back(fileName);
        return next();
    }
    bool saveAsName(std::string& fileName) override {
        asked.push_back(Asked::SaveAs);
        if (!saveAs.empty()) fileName = saveAs;
        return next() != Answer::Cancel;
    }
    bool find(FindDialogData&) override {
        asked.push_back(Asked::Find);
        return next() != Answer::Cancel;
    }
    bool replace(ReplaceDialogData&) override {
        asked.push_back(Asked::Replace);
        return next() != Answer::Cancel;
    }
    Answer confirmReplace(tui::Point occurrence) override {
        asked.push_back(Asked::ReplacePrompt);
        occurrences.push_back(occurrence);
        return next();
    }

    // The answers to questions and dialogs, in order (Yes also confirms a dialog); when
    // they run out, everything is cancelled.
    std::deque<Answer> answers;
    std::string saveAs; // the name the save-as dialog returns, unless empty

    std::vector<Asked> asked;
    std::vector<std::string> fileNames; // of the notices and save questions, in order
    std::vector<tui::Point> occurrences;

  private:
    Answer next() {
        if (answers.empty()) return Answer::Cancel;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

} // namespace zor::test
