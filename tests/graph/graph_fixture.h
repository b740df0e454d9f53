#pragma once
// A program state with data, a form and a result, built directly so the graph tests do not
// depend on the fit's numbers.
#include "graph/graph_format_edit.h"
#include "state/program_state.h"
#include "support/recording_ui.h"
#include "support/state_helpers.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace zor::test {

struct GraphWorld {
    ProgramState state;
    RecordingUi ui;

    // Rows of values X1..Xn; the table becomes valid data.
    void setData(const std::vector<std::vector<Real>>& rows) {
        DataTable& t = state.data.dataTable;
        SetData(t, rows);
        t.dataValid = true;
    }

    // The working form as the fit leaves it (normalised texts) with its coefficients.
    void setFit(const Text& valueText, std::initializer_list<std::pair<Text, Real>> terms) {
        FunctionForm form{};
        form[0] = valueText;
        int n = 0;
        for (const auto& [text, a] : terms) {
            ++n;
            form[std::size_t(n)] = text;
            state.fit.fitResult.coefficients[std::size_t(n)] = a;
        }
        state.form.workingForm = form;
        state.form.termCount = std::int16_t(n);
        state.fit.fitResult.computed = true;
        state.formatEntered = false;
    }

    GraphContext context() { return state.graphContext(ui); }
    GraphFormat& format() { return state.graph.graphFormat; }
};

// A dialog that plays its steps in order (then cancels) and keeps what it was shown.
class ScriptedDialog : public GraphFormatDialog {
  public:
    using Step = std::function<Result(GraphFormat&)>;
    explicit ScriptedDialog(std::vector<Step> steps) : steps_(std::move(steps)) {}
    Result run(GraphFormat& format) override {
        shown.push_back(format);
        if (next_ >= steps_.size()) return Result::Cancel;
        return steps_[next_++](format);
    }
    std::vector<GraphFormat> shown;

  private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

inline ScriptedDialog::Step Ok() {
    return [](GraphFormat&) { return GraphFormatDialog::Result::Ok; };
}
inline ScriptedDialog::Step Edit(std::function<void(GraphFormat&)> edit) {
    return [edit](GraphFormat& f) {
        edit(f);
        return GraphFormatDialog::Result::Ok;
    };
}

} // namespace zor::test
