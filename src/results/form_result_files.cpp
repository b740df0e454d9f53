/*
 * Saves and loads function forms and saves fit results, telling the user of each failure through
 * Ui. Saving asks for a name, completes its extension, confirms an overwrite and only then writes.
 * Loading checks access, reads into temporaries and hands them over once reading has succeeded, so
 * a failed load leaves the caller's form as it was. Cut or malformed lines are warnings and do not
 * stop a load.
 */
#include "results/form_result_files.h"

#include "common/cp437.h"
#include "common/line_files.h"
#include "common/text.h"

#include <sys/stat.h>

namespace zor {

using namespace zor::literals;

namespace {

// stat follows symbolic links, so a link to a regular file counts as existing; a directory or a
// path that stat fails on does not.
bool RegularFileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void ReportWriteError(Ui& ui) {
    ui.error("Fehler beim Schreiben der Datei"_cp);
}

} // namespace

std::optional<std::string> AskSaveName(Ui& ui, std::string_view pattern, std::string_view title,
                                       std::string_view extension) {
    const auto name = ui.askFileName(pattern, title);
    if (!name) return std::nullopt;
    // The extension has to be added before the existence check, so that the overwrite question
    // concerns the file that will really be written.
    std::string path = WithDefaultExtension(*name, extension);
    // An existing file is never replaced without asking, readable or not.
    if (RegularFileExists(path) && !ConfirmOverwrite(ui)) return std::nullopt;
    return path;
}

bool ConfirmOverwrite(Ui& ui) {
    return ui.ask(MessageKind::Warning,
                  "      Datei existiert bereits \r           überschreiben"_cp) == Answer::Yes;
}

std::string WithDefaultExtension(std::string name, std::string_view extension) {
    // Only the last component: a point in a directory name is no extension.
    const std::size_t slash = name.rfind('/');
    // For "/a.b/fit" the search starts at index 5 and finds no point, giving "/a.b/fit.zor"; a
    // name such as "fit." already holds one and stays as it is.
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (name.find('.', start) == std::string::npos) name.append(extension);
    return name;
}

std::vector<Text> FormFileLines(const FunctionForm& form, const Text& weightText) {
    std::vector<Text> lines(form.begin(), form.end());
    // The weight line directly follows the form's own lines, which is where ReadFormFile looks for
    // it.
    if (!IsBlank(weightText)) lines.push_back("W=" + weightText);
    return lines;
}

bool ReadFormFile(const std::string& path, FunctionForm& form, std::vector<int>* cutLines,
                  WeightLine* weight) {
    // Room for "W=" and one character more than an expression holds, which tells whether
    // a line was longer.
    LineReader reader(ExpressionLength + 3);
    if (!reader.open(path)) return false;
    // Results are collected in locals and moved to the caller at the end; LoadFormFile passes its
    // live enteredForm and relies on this.
    FunctionForm loaded;
    std::vector<int> cut;
    bool ended = false;
    for (std::size_t i = 0; i < loaded.size() && !ended; ++i) {
        if (!reader.readLine(loaded[i])) {
            // The remaining entries of loaded stay empty, so a short file is accepted. The flag
            // also keeps the weight line from being read after the end.
            ended = true;
            break;
        }
        if (loaded[i].size() > std::size_t(ExpressionLength)) {
            loaded[i].resize(std::size_t(ExpressionLength));
            cut.push_back(int(i) + 1);
        }
    }
    WeightLine line;
    Text text;
    // A blank line here counts as no weight and is not reported as malformed.
    if (!ended && reader.readLine(text) && !IsBlank(text)) {
        if (text.size() >= 2 && (text[0] == 'W' || text[0] == 'w') && text[1] == '=') {
            line.text = text.substr(2);
            // Must be determined before the resize below, which removes the evidence that the line
            // was too long.
            line.cut = line.text.size() > std::size_t(ExpressionLength);
            if (line.cut) line.text.resize(std::size_t(ExpressionLength));
        } else {
            line.malformed = true;
        }
    }
    // readLine returning false merely ended the loop above; this check is what separates a read
    // error from a short file.
    if (reader.failed()) return false;
    form = std::move(loaded);
    if (cutLines) *cutLines = std::move(cut);
    if (weight) *weight = std::move(line);
    return true;
}

bool LoadFormFile(FormState& form, Ui& ui, const std::string& path) {
    // Gives each kind of unusable path its own message. The file can still fail afterwards, which
    // the check on ReadFormFile covers.
    switch (CheckFileAccess(path)) {
    case FileAccess::Readable:
        break;
    case FileAccess::Missing:
        ui.error("Die Datei existiert nicht\rBitte einen anderen Namen wählen!"_cp);
        return false;
    case FileAccess::NotAFile:
        ui.error("Das ist keine reguläre Datei\r(ein Verzeichnis, ein Gerät oder eine FIFO)\r"
                 "Bitte einen anderen Namen wählen!"_cp);
        return false;
    case FileAccess::NotReadable:
        ui.error("Die Datei kann nicht gelesen werden\rBitte einen anderen Namen wählen!"_cp);
        return false;
    }
    std::vector<int> cut;
    WeightLine weight;
    if (!ReadFormFile(path, form.enteredForm, &cut, &weight)) {
        ui.error("Fehler beim Lesen der Datei"_cp);
        return false;
    }
    // The file holds the whole form, its weight too; a weight set before is not dropped
    // unseen.
    if (!IsBlank(form.weightText) && IsBlank(weight.text) && !weight.malformed)
        ui.info(
            "Die Formdatei hat keine Gewichtszeile: gerechnet wird ohne Gewichte\r(bisher w = "_cp +
            form.weightText + ")");
    // Comes after the notice above, which still quotes the old weight. With a malformed line
    // weight.text is empty, so the earlier weight is dropped in that case too.
    form.weightText = weight.text;
    // The older files rely on the cut; it is not made silently.
    for (int line : cut)
        ui.message(MessageKind::Warning,
                   "Zeile "_cp + std::to_string(line) +
                       " der Formdatei ist länger als 50 Zeichen und wurde gekürzt."_cp);
    const Text number = std::to_string(WeightLineNumber);
    if (weight.cut)
        ui.message(
            MessageKind::Warning,
            "Zeile "_cp + number +
                " der Formdatei: das Gewicht ist länger als 50 Zeichen und wurde gekürzt."_cp);
    if (weight.malformed)
        ui.message(MessageKind::Warning,
                   "Zeile "_cp + number +
                       " der Formdatei ist keine Gewichtszeile (W=Ausdruck) und wurde nicht "
                       "gelesen;\rdie Form ist geladen, ohne Gewichte."_cp);
    // Kept as written, so that the weight dialog shows it to be mended; a fit refuses it.
    if (const Text message = WeightSyntaxMessage(weight.text); !message.empty())
        ui.message(MessageKind::Warning, "Zeile "_cp + number + " der Formdatei, Gewicht: " +
                                             message + "\r" + Text(WeightSyntaxError));
    return true;
}

bool WriteResultFile(const FormState& form, const FitResult& result, OutputText& output, Ui& ui,
                     const std::string& path) {
    // Refills the caller's output, so whatever text it held before is replaced even when the write
    // then fails.
    BuildResultText(form, result, output);
    const auto& lines = output.outputLines;
    const std::vector<Text> content(lines.begin(), lines.begin() + output.lastOutputLine);
    if (!WriteLinesReplacing(path, content)) {
        ReportWriteError(ui);
        return false;
    }
    return true;
}

void SaveFunctionForm(const FormState& form, Ui& ui, std::string_view pattern) {
    const auto path = AskSaveName(ui, pattern, "Speichern der Form der Funktion", ".zor");
    if (!path) return;
    // Saves the form as entered, not workingForm, so loading it brings back what the user typed.
    if (!WriteLinesReplacing(*path, FormFileLines(form.enteredForm, form.weightText)))
        ReportWriteError(ui);
}

bool LoadFunctionForm(FormState& form, Ui& ui, std::string_view pattern) {
    const auto name = ui.askFileName(pattern, "Einlesen der Form der Funktion");
    if (!name) return false;
    // The name is used as given; unlike when saving, no extension is appended here.
    return LoadFormFile(form, ui, *name);
}

void SaveResult(const FormState& form, const FitResult& result, OutputText& output, Ui& ui,
                std::string_view pattern) {
    // BuildResultText requires a computed result, so this is refused before the user is asked for
    // a name.
    if (!result.computed) {
        ui.error("Kein Ergebnis berechnet"_cp);
        return;
    }
    const auto path = AskSaveName(ui, pattern, "Ergebnis Speichern", ".erg");
    if (!path) return;
    // The return value can be ignored because WriteResultFile has already shown the error.
    WriteResultFile(form, result, output, ui, *path);
}

} // namespace zor
