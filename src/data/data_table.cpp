#include "data/data_table.h"

#include "expr/evaluator.h"
#include "platform/sys/available_memory.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace zor {

namespace {

// The float cell of a value: rounded once from the extended value, as a float store did.
Real AsFloat(Real x) {
    return static_cast<float>(x);
}

constexpr std::size_t BlockValues = 8192;
// The system is asked again whenever the table has grown by this much, and refuses to grow
// it when less than the reserve would be left.
constexpr std::size_t CheckEvery = std::size_t(32) << 20;
constexpr std::size_t Reserve = std::size_t(64) << 20;

bool SystemMemoryShort(std::size_t) {
    const std::size_t available = sys::AvailableMemory();
    return available != 0 && available < Reserve + CheckEvery;
}

} // namespace

Real EmptyCell(DataStorage storage) {
    return storage == DataStorage::Single ? AsFloat(NoValue()) : NoValue();
}

bool StoreFloatValue(Real converted, Real& cell) {
    if (!std::isfinite(converted)) return false;
    // Values up to FLT_MAX plus half a unit in the last place round to FLT_MAX.
    static const Real limit = Real(FLT_MAX) + std::ldexp(Real(1), 103);
    if (std::fabs(converted) >= limit) return false;
    cell = AsFloat(converted);
    return true;
}

void DataTable::Reset(int width, int lineStep) {
    ZOR_ASSERT(width >= 1 && width <= MaxValues);
    blocks_.clear();
    blocks_.shrink_to_fit();
    lineMarks_.clear();
    stored_ = 0;
    width_ = width;
    lineStep_ = lineStep;
    blockShift_ = 0;
    while ((std::size_t(2) << blockShift_) * std::size_t(width) <= BlockValues)
        ++blockShift_;
    perBlock_ = std::size_t(1) << blockShift_;
}

bool DataTable::TakeRecordSlot(int r) {
    if (recordSink && stored_ == 1) {
        std::fill_n(row(r), width_, EmptyCell(storage));
        return true;
    }
    ZOR_ASSERT(r >= 1 && r <= stored_ + 1);
    if (r <= stored_) return true;
    const auto i = std::size_t(stored_);
    if ((i >> blockShift_) >= blocks_.size()) {
        const std::size_t cells = perBlock_ * std::size_t(width_);
        const std::size_t bytes = (blocks_.size() + 1) * cells * sizeof(Real);
        // Every block is asked of a hook; the system only now and then, as reading it costs.
        const bool askSystem = !lowMemory && bytes / CheckEvery != (bytes - cells) / CheckEvery;
        if ((lowMemory && lowMemory(bytes)) || (askSystem && SystemMemoryShort(bytes)))
            return false;
        std::unique_ptr<Real[]> block(new (std::nothrow) Real[cells]);
        if (!block) return false;
        try {
            blocks_.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    ++stored_;
    std::fill_n(row(r), width_, EmptyCell(storage));
    return true;
}

void DataTable::ReleaseSlotsAbove(int count) {
    stored_ = std::clamp(count, 0, stored_);
    blocks_.resize((std::size_t(stored_) + perBlock_ - 1) / perBlock_);
    blocks_.shrink_to_fit();
    while (!lineMarks_.empty() && lineMarks_.back().record > stored_)
        lineMarks_.pop_back();
}

void DataTable::setFileLine(int r, int line) {
    while (!lineMarks_.empty() && lineMarks_.back().record >= r)
        lineMarks_.pop_back();
    // Record r - 1 is the last mark's or follows it: its line without a search.
    if (r == 1 || lineMarks_.empty() ||
        lineMarks_.back().line + (r - 1 - lineMarks_.back().record) * lineStep_ + lineStep_ != line)
        lineMarks_.push_back({r, line});
}

int DataTable::fileLine(int r) const {
    const auto after =
        std::upper_bound(lineMarks_.begin(), lineMarks_.end(), r,
                         [](int record, const LineMark& m) { return record < m.record; });
    if (after == lineMarks_.begin()) return 0;
    const LineMark& mark = *(after - 1);
    return mark.line + (r - mark.record) * lineStep_;
}

} // namespace zor
