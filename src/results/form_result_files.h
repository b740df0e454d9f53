#pragma once
// Function-form files (21 lines) and result files, with the shared overwrite question.
#include "common/types.h"
#include "common/ui.h"
#include "fit/fit.h"
#include "fit/function_form.h"
#include "results/result_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace zor {

// The save commands' prompt: the file prompt with the title, the default extension, and the
// overwrite question for a file that exists. Nothing when the user cancelled.
std::optional<std::string> AskSaveName(Ui& ui, std::string_view pattern, std::string_view title,
                                       std::string_view extension);

// "Datei existiert bereits ... überschreiben": true only for Yes.
bool ConfirmOverwrite(Ui& ui);

// The name with the extension (".zor") appended when its last component holds no ".".
std::string WithDefaultExtension(std::string name, std::string_view extension);

// The line number of the optional weight line, "W=" and the weight expression.
inline constexpr int WeightLineNumber = 22;

// The 21 lines of a form file as held in enteredForm, and the weight line when there is a
// weight: an unweighted form is written as before.
std::vector<Text> FormFileLines(const FunctionForm& form, const Text& weightText = {});

// What a form file's 22nd line held.
struct WeightLine {
    Text text;              // the expression after "W=", empty without one
    bool malformed = false; // a line that is neither empty nor begins with "W="
    bool cut = false;       // longer than 50 characters after "W="
};

// Reads a form file: of each of the first 21 lines its first 50 characters; missing lines
// are empty; with weight, line 22 as a weight line. False when the file is no readable
// regular file or cannot be read. cutLines gets the numbers (from 1) of the lines that were
// longer.
bool ReadFormFile(const std::string& path, FunctionForm& form, std::vector<int>* cutLines = nullptr,
                  WeightLine* weight = nullptr);

// Loads a form file into enteredForm and its weight line into weightText with the command's
// messages, a cut line or a malformed weight line told in a warning box (the rest of the
// form is loaded); the form is unchanged on failure. True when loaded.
bool LoadFormFile(FormState& form, Ui& ui, const std::string& path);

// Writes the result file (lines 0..n+8) of the computed result; an existing file is replaced
// without asking. Shows an error and leaves an old file as it was when writing fails.
bool WriteResultFile(const FormState& form, const FitResult& result, OutputText& output, Ui& ui,
                     const std::string& path);

// The commands. LoadFunctionForm returns true when a form was loaded: the caller then runs
// the function form dialog on it.
void SaveFunctionForm(const FormState& form, Ui& ui, std::string_view pattern);
bool LoadFunctionForm(FormState& form, Ui& ui, std::string_view pattern);
void SaveResult(const FormState& form, const FitResult& result, OutputText& output, Ui& ui,
                std::string_view pattern);

} // namespace zor
