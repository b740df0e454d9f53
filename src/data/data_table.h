#pragma once
// The measured data: records of up to 20 values with the work cells of a fit.
#include "common/debug_check.h"
#include "common/types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zor {

inline constexpr int MaxRecords = 250;
inline constexpr int MaxValues = 20;

// How a value is kept: as the reader converted it, or rounded to a 32-bit float as ZOR stored
// data before, for comparing with results made that way.
enum class DataStorage : std::uint8_t { Extended, Single };

// The cell value of a converted number as the storage keeps it; false when the storage
// cannot hold it (not finite, or beyond the float range), so no infinity is ever stored.
bool StoreDataValue(DataStorage storage, Real converted, Real& cell);

// One record slot: its values and the work cells the fit fills. Index 0 is X1 and term 1.
struct RecordSlot {
    std::array<Real, MaxValues> values;
    std::array<Real, MaxValues> termValues;
    Real functionValue;
    int fileLine = 0; // the line of the file the record began on, 1 for the first
    // Every work cell NoValue, every value cell NoValue as the storage keeps it.
    explicit RecordSlot(DataStorage storage);
};

struct DataTable {
    std::int16_t recordCount = 0;
    std::int16_t variableCount = 0;
    bool dataValid = false;
    std::int16_t slotsAllocated = 0;
    DataStorage storage = DataStorage::Extended;

    DataTable();

    // The platform's low-memory test, asked after each new slot: true when the heap has
    // reached its safety reserve. Without one only a failed allocation counts.
    bool (*lowMemory)() = nullptr;

    // Record r (1..slotsAllocated); slot 0 exists from the start and holds no record.
    RecordSlot& record(int r) {
        ZOR_ASSERT(r >= 0 && std::size_t(r) < slots_.size());
        return *slots_[std::size_t(r)];
    }
    const RecordSlot& record(int r) const {
        ZOR_ASSERT(r >= 0 && std::size_t(r) < slots_.size());
        return *slots_[std::size_t(r)];
    }
    // values[r][v], both 1-based.
    Real value(int r, int v) const {
        ZOR_ASSERT(v >= 1 && v <= MaxValues);
        return record(r).values[std::size_t(v - 1)];
    }

    // Gives record r storage: a slot that has it is used unchanged, a new one is taken from
    // the heap with every cell NoValue. Slots are taken in ascending order. False when the
    // heap cannot provide it or the low-memory test fails afterwards.
    bool TakeRecordSlot(int r);
    // Releases the slots above count (never slot 0).
    void ReleaseSlotsAbove(int count);

  private:
    std::vector<std::unique_ptr<RecordSlot>> slots_;
};

enum class DataFormat : std::uint16_t { Automatic = 0, Table = 1, Lines = 2 };

// Everything the data commands keep between reads.
struct DataState {
    DataTable dataTable;
    DataFormat dataFormat = DataFormat::Automatic;
    Text blockLength = "2"; // the block-length dialog's text
};

} // namespace zor
