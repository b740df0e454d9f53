#pragma once
// The root of a view tree: what a view needs of the program it belongs to. Views ask their
// root (View::root) and never know the program's class, so that the core stands alone and
// two programs can live side by side, each with its own screen and command set.
#include "platform/tui/core/backend.h"
#include "platform/tui/core/commands.h"
#include "platform/tui/core/screen.h"

#include <cstdint>
#include <functional>
#include <new>
#include <utility>

namespace zor::tui {

class View;

class Root {
  public:
    Root() = default;
    virtual ~Root() = default;
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    virtual Screen& screen() = 0;
    virtual Backend& backend() = 0;
    // Something changed: repaint before the next wait for input.
    virtual void invalidate() = 0;
    // Repaints now and brings the terminal up to date (for progress during long work).
    virtual void flushScreen() = 0;
    // The view whose modal loop runs now; a modal loop sets it for its time.
    virtual View* topView() const = 0;
    virtual void setTopView(View* v) = 0;
    // Runs p modally in front of everything else (on the desktop where there is one).
    virtual Command execView(View* p) = 0;
    // The size of the area execView runs views in, for centring them.
    virtual Point modalArea() const = 0;
    // The attribute of the cells a shadow falls on.
    virtual std::uint8_t shadowAttr() const = 0;

    // --- The command set of this tree ---
    bool commandEnabled(Command c) const { return commands_.has(c); }
    void enableCommand(Command c);
    void disableCommand(Command c);
    void enableCommands(const CommandSet& s);
    void disableCommands(const CommandSet& s);
    CommandSet getCommands() const { return commands_; }
    void setCommands(const CommandSet& s);
    // True once after the command set changed (the program then tells every view).
    bool takeCommandSetChanged();

    // --- Building views under a memory check ---
    // Checks a newly built view: null stays null; a view that is not valid(cmValid) is
    // deleted; null then.
    View* validView(View* p);
    // Builds a view with make(); on std::bad_alloc, or when the low-memory test fails after
    // the build, disposes of what was built, calls outOfMemory() and returns null. Also
    // applies validView.
    template <class T, class F> T* buildView(F&& make) {
        T* p = nullptr;
        try {
            p = std::forward<F>(make)();
        } catch (const std::bad_alloc&) {
            outOfMemory();
            return nullptr;
        }
        if (p && lowMemory && lowMemory()) {
            delete p;
            outOfMemory();
            return nullptr;
        }
        return static_cast<T*>(validView(p));
    }
    // Reports too little memory; calls lowMemoryHandler when set.
    virtual void outOfMemory();
    std::function<void()> lowMemoryHandler;
    // The low-memory test, asked after each build: true when the heap has reached its safety
    // reserve. None by default: on this system only a failed allocation counts.
    std::function<bool()> lowMemory;

  private:
    CommandSet commands_ = CommandSet::all();
    bool commandsChanged_ = false;
};

} // namespace zor::tui
