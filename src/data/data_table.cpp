#include "data/data_table.h"

#include "expr/evaluator.h"

#include <new>

namespace zor {

RecordSlot::RecordSlot() {
    const Real none = NoValue();
    values.fill(static_cast<float>(none));
    termValues.fill(none);
    functionValue = none;
}

DataTable::DataTable() {
    slots_.push_back(std::make_unique<RecordSlot>());
}

bool DataTable::TakeRecordSlot(int r) {
    if (r < int(slots_.size())) return true;
    // Slots come in ascending order; the heap may say no, which ends the read with a message
    // instead of the program.
    while (int(slots_.size()) <= r) {
        std::unique_ptr<RecordSlot> slot(new (std::nothrow) RecordSlot);
        if (!slot) return false;
        try {
            slots_.push_back(std::move(slot));
        } catch (const std::bad_alloc&) {
            return false;
        }
        slotsAllocated = std::int16_t(slots_.size() - 1);
    }
    return !(lowMemory && lowMemory());
}

void DataTable::ReleaseSlotsAbove(int count) {
    if (count < 0) count = 0;
    if (std::size_t(count) + 1 < slots_.size()) {
        slots_.resize(std::size_t(count) + 1);
        slots_.shrink_to_fit();
    }
    slotsAllocated = std::int16_t(slots_.size() - 1);
}

} // namespace zor
