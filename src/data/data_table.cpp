#include "data/data_table.h"

#include "expr/evaluator.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace zor {

namespace {

// The float cell of a value: rounded once from the extended value, as a float store did.
Real AsFloat(Real x) {
    return static_cast<float>(x);
}

} // namespace

RecordSlot::RecordSlot(DataStorage storage) {
    const Real none = NoValue();
    // A float cell keeps the marker as -0.
    values.fill(storage == DataStorage::Single ? AsFloat(none) : none);
    termValues.fill(none);
    functionValue = none;
}

DataTable::DataTable() {
    slots_.push_back(std::make_unique<RecordSlot>(storage));
}

bool StoreDataValue(DataStorage storage, Real converted, Real& cell) {
    if (!std::isfinite(converted)) return false;
    if (storage == DataStorage::Extended) {
        cell = converted;
        return true;
    }
    // Values up to FLT_MAX plus half a unit in the last place round to FLT_MAX.
    static const Real limit = Real(FLT_MAX) + std::ldexp(Real(1), 103);
    if (std::fabs(converted) >= limit) return false;
    cell = AsFloat(converted);
    return true;
}

bool DataTable::TakeRecordSlot(int r) {
    if (r < int(slots_.size())) return true;
    // Slots come in ascending order; the heap may say no, which ends the read with a message
    // instead of the program.
    while (int(slots_.size()) <= r) {
        std::unique_ptr<RecordSlot> slot(new (std::nothrow) RecordSlot(storage));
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
