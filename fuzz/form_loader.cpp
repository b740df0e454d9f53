// Any bytes as a function-form file: 21 expressions of at most 50 characters, no line ends.
#include "fit/function_form.h"
#include "results/form_result_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class QuietUi : public zor::Ui {
  public:
    void message(zor::MessageKind, std::string_view) override {}
    zor::Answer ask(zor::MessageKind, std::string_view) override { return zor::Answer::No; }
    bool askBlockLength(std::string&) override { return false; }
    std::optional<std::string> askFileName(std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

// The input as a file of its own for this process; removed after each run.
const std::string& FilePath() {
    static const std::string path = "/tmp/zor-fuzz-form-" + std::to_string(::getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = FilePath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    zor::FormState form;
    QuietUi ui;
    const bool loaded = zor::LoadFormFile(form, ui, path);
    ::unlink(path.c_str());
    if (!loaded) std::abort();
    for (const zor::Text& t : form.enteredForm) {
        if (t.size() > zor::ExpressionLength) std::abort();
        if (t.find('\r') != std::string::npos || t.find('\n') != std::string::npos) std::abort();
        if (t.find('\x1a') != std::string::npos) std::abort();
    }
    // What the fit does with it next: normalise, close up and check.
    form.workingForm = form.enteredForm;
    zor::PrepareForm(form, 250, ui);
    if (form.termCount < 0 || form.termCount > zor::MaxTerms) std::abort();
    return 0;
}
