#pragma once
// The measured data: records of up to 20 values.
#include "common/debug_check.h"
#include "common/types.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zor {

// The record limit a read starts with; DataTable::maxRecords may raise it (0: no limit).
inline constexpr int MaxRecords = 250;
inline constexpr int MaxValues = 20;

// How a value is kept: as the reader converted it, or rounded to a 32-bit float as ZOR stored
// data before, for comparing with results made that way.
enum class DataStorage : std::uint8_t { Extended, Single };

// The cell value of a converted number as the storage keeps it; false when the storage
// cannot hold it (not finite, or beyond the float range), so no infinity is ever stored. An
// extended cell, which nearly every value is, without a call.
bool StoreFloatValue(Real converted, Real& cell);
inline bool StoreDataValue(DataStorage storage, Real converted, Real& cell) {
    if (storage != DataStorage::Extended) return StoreFloatValue(converted, cell);
    if (!std::isfinite(converted)) return false;
    cell = converted;
    return true;
}

// NoValue as a cell of the storage keeps it (a float cell keeps it as -0).
Real EmptyCell(DataStorage storage);

// The records live in blocks of equal size, each record its `width` values side by side: a
// value costs sizeof(Real) bytes (16: the 80-bit value padded), a record nothing more, and the
// table grows without moving what it holds. The fit reads the records where they are.
class DataTable {
  public:
    int recordCount = 0;
    std::int16_t variableCount = 0;
    bool dataValid = false;
    DataStorage storage = DataStorage::Extended;
    int maxRecords = MaxRecords; // the records a read may hold; 0 for as many as memory takes
    // The names a spreadsheet's header gives X1, X2, ... (CP437); empty without a header. The
    // default captions of the plot's axes and the column names of the reports.
    std::vector<Text> columnNames;

    // Asked before each new block with the bytes the table will then hold: true when that
    // leaves too little memory. Without one the system's available memory decides.
    bool (*lowMemory)(std::size_t bytes) = nullptr;

    DataTable() { Reset(MaxValues); }

    // When set, a read hands each record to it once the record stands (r = 1, 2, ... in order;
    // 1 again when the read starts over) and keeps only one record's storage: for data that
    // are used as they are read. The values are the record's width() cells.
    std::function<void(int r, const Real* values, int line)> recordSink;

    // Starts a new content of width values a record (1..20), without records; a record's
    // lines lie lineStep apart in the file when nothing stands between them.
    void Reset(int width, int lineStep = 1);
    int width() const { return width_; }

    // Gives record r storage (r at most one above the stored records): a stored one is used
    // unchanged, a new one has every cell empty. False when memory runs short.
    bool TakeRecordSlot(int r);
    // Gives up the records above count.
    void ReleaseSlotsAbove(int count);
    int slotsAllocated() const { return stored_; }

    // The width values of record r (1..slotsAllocated); with a sink the one record there is.
    Real* row(int r) {
        if (recordSink) r = 1;
        ZOR_ASSERT(r >= 1 && r <= stored_);
        const auto i = std::size_t(r - 1);
        return blocks_[i >> blockShift_].get() + (i & (perBlock_ - 1)) * std::size_t(width_);
    }
    const Real* row(int r) const { return const_cast<DataTable*>(this)->row(r); }
    // values[r][v], both 1-based; a variable beyond the width has no value.
    Real value(int r, int v) const {
        ZOR_ASSERT(v >= 1 && v <= MaxValues);
        return v <= width_ ? row(r)[v - 1] : EmptyCell(storage);
    }
    void setValue(int r, int v, Real x) {
        ZOR_ASSERT(v >= 1 && v <= width_);
        row(r)[v - 1] = x;
    }

    // The line of the file record r began on, 1 for the first. Set in ascending order of r;
    // setting r again forgets what was set for the records after it.
    void setFileLine(int r, int line);
    int fileLine(int r) const;

  private:
    struct LineMark {
        int record;
        int line;
    };
    int width_ = MaxValues;
    int lineStep_ = 1;
    int stored_ = 0;
    // Records a block holds: a power of two, so that finding a record's block takes no
    // division (the reader asks for every record).
    std::size_t perBlock_ = 1;
    int blockShift_ = 0; // its logarithm
    std::vector<std::unique_ptr<Real[]>> blocks_;
    // Where the line numbers leave their step: few for most files.
    std::vector<LineMark> lineMarks_;
};

// Automatic also recognises a spreadsheet export (see csv_input.h); Csv reads every file so.
enum class DataFormat : std::uint16_t { Automatic = 0, Table = 1, Lines = 2, Csv = 3 };

// Everything the data commands keep between reads.
struct DataState {
    DataTable dataTable;
    DataFormat dataFormat = DataFormat::Automatic;
    Text blockLength = "2"; // the block-length dialog's text
    bool skipEmpty = false; // a spreadsheet's lines with an empty cell are dropped and counted
    // Automatic reads a spreadsheet export as one; zorfit leaves that to its --csv.
    bool detectCsv = true;
};

} // namespace zor
