#pragma once
// A view made of views. Children are kept back to front (the last is drawn on top); Tab
// order is insertion order. The group owns its children and deletes them.
#include "platform/tui/core/view.h"

#include <functional>
#include <vector>

namespace zor::tui {

// Phase of a focused event's delivery (Group::phase).
enum class Phase { Focused, PreProcess, PostProcess };

class Group : public View {
  public:
    explicit Group(const Rect& bounds);
    ~Group() override;

    // Takes ownership. The view goes in front of all others (or in front of `target`'s
    // position for insertBefore). A selectable view with ofTopSelect, or the first
    // selectable one of a group without a current view, becomes current.
    void insert(View* p);
    void insertBefore(View* p, View* target);
    // Takes the view out (the caller owns it again).
    void remove(View* p);
    // Removes and deletes; null is ignored.
    void destroy(View* p);
    void clear(); // destroys every child

    const std::vector<View*>& children() const { return children_; }
    View* first() const { return children_.empty() ? nullptr : children_.front(); }
    View* last() const { return children_.empty() ? nullptr : children_.back(); }
    int indexOf(const View* p) const;
    // The first child (front to back) for which test is true.
    View* firstThat(const std::function<bool(View*)>& test) const;
    void forEach(const std::function<void(View*)>& action) const;

    View* current = nullptr;
    void setCurrent(View* p);
    // The next (or previous) selectable view in Tab order after current; false if none.
    bool focusNext(bool forwards = true);
    View* findNext(bool forwards) const;
    // Moves p in front of all siblings (z-order) without changing Tab order semantics.
    void bringToFront(View* p);
    void sendToBack(View* p);

    // Runs p modally (inserting it first if it has no owner, and removing it again after)
    // and returns the command that ended it.
    Command execView(View* p);
    Command execute() override;
    void endModal(Command command) override;

    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;
    void changeBounds(const Rect& bounds) override;
    // Every child must agree (cmValid: every child constructed well); for other commands
    // the first refusing child in Tab order gets the focus.
    bool valid(Command command) override;
    std::uint16_t getHelpCtx() override;

    Phase phase = Phase::Focused;
    Command endState = 0;

  protected:
    // Delivers a focused, positional or broadcast event to the children.
    void deliver(Event& event);

  private:
    friend class View;
    // Takes p out without touching it (p is being destroyed).
    void unlink(View* p);
    void pickCurrent();
    std::vector<View*> children_;
};

} // namespace zor::tui
