/*
 * Keeps the list of registered adapters and opens or closes the canvas for one of them. A driver
 * number is the adapter's position in registered_ plus one, which leaves 0 free to mean detection.
 * init records its outcome in result_, and result() hands that out once.
 */
#include "platform/gfx/graphics.h"

#include <algorithm>
#include <new>

namespace zor::gfx {

// Registering an adapter twice returns its first number, so numbers already given out stay valid.
int Graphics::registerDriver(AdapterMode mode) {
    const auto found = std::find(registered_.begin(), registered_.end(), mode);
    if (found != registered_.end()) return int(found - registered_.begin()) + 1;
    registered_.push_back(mode);
    return int(registered_.size());
}

void Graphics::init(int driver, int mode) {
    // The old canvas goes first, so a failed init leaves graphics inactive and pointers from
    // canvas() no longer hold.
    close();
    result_ = GraphResult::Ok;
    int chosen = driver;
    if (driver == 0) {
        const auto found = std::find(registered_.begin(), registered_.end(), DetectAdapter());
        chosen = found == registered_.end() ? 0 : int(found - registered_.begin()) + 1;
        if (chosen == 0) result_ = GraphResult::NotDetected;
    } else if (driver < 0 || driver > int(registered_.size())) {
        result_ = GraphResult::NotDetected;
    }
    // The mode is checked only once the driver is accepted, so a bad driver is reported ahead of a
    // bad mode.
    if (result_ == GraphResult::Ok && mode != 0) result_ = GraphResult::InvalidMode;
    if (result_ == GraphResult::Ok) {
        try {
            canvas_ = std::make_unique<Canvas>(registered_[std::size_t(chosen - 1)]);
        } catch (const std::bad_alloc&) {
            result_ = GraphResult::NoMemory;
        }
    }
    driver_ = result_ == GraphResult::Ok ? chosen : int(result_);
}

// driver() and result() keep their values; only the canvas is released.
void Graphics::close() {
    canvas_.reset();
}

GraphResult Graphics::result() {
    const GraphResult r = result_;
    result_ = GraphResult::Ok;
    return r;
}

} // namespace zor::gfx
