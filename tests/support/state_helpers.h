#pragma once
// Building program states for tests without data files.
#include "state/program_state.h"

#include <initializer_list>
#include <vector>

namespace zor::test {

// Puts the rows into the table as a successful read would (every row as long as the first).
inline void SetData(DataTable& table, const std::vector<std::vector<Real>>& rows) {
    table.recordCount = 0;
    table.Reset(rows.empty() || rows[0].empty() ? MaxValues : int(rows[0].size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        table.TakeRecordSlot(int(r + 1));
        table.setFileLine(int(r + 1), int(r + 1));
        for (std::size_t v = 0; v < rows[r].size() && int(v) < table.width(); ++v)
            table.setValue(int(r + 1), int(v + 1), rows[r][v]);
    }
    table.recordCount = int(rows.size());
    table.variableCount = rows.empty() ? 0 : std::int16_t(rows[0].size());
    table.dataValid = rows.size() >= 2 && table.variableCount >= 2;
}

// A form of a function value and terms 1, 2, ... (as typed).
inline FunctionForm Form(std::initializer_list<const char*> texts) {
    FunctionForm form;
    std::size_t i = 0;
    for (const char* t : texts)
        form[i++] = t;
    return form;
}

} // namespace zor::test
