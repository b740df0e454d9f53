#pragma once
// A graphics session: the adapters the program registers, initialisation with detection, the
// result of the last operation, and the canvas while graphics is active.
#include "platform/gfx/adapter.h"
#include "platform/gfx/canvas.h"

#include <memory>
#include <vector>

namespace zor::gfx {

class Graphics {
  public:
    // Makes an adapter available; returns its driver number (1 and up) or a negative result.
    int registerDriver(AdapterMode mode);

    // Driver 0 detects the adapter; otherwise the registered driver of that number. Mode 0 is
    // the adapter's only mode. Sets result(); on success graphics is active with a fresh canvas
    // and driver() is the driver used, else driver() is negative.
    void init(int driver, int mode);
    void close();

    bool active() const { return canvas_ != nullptr; }
    int driver() const { return driver_; }
    Canvas* canvas() { return canvas_.get(); }
    // The result of the last operation; reading it resets it to Ok.
    GraphResult result();

  private:
    std::vector<AdapterMode> registered_;
    std::unique_ptr<Canvas> canvas_;
    int driver_ = 0;
    GraphResult result_ = GraphResult::Ok;
};

} // namespace zor::gfx
