#pragma once
#include <vector>

namespace vlx {

// The mouse pointer as long operations change it: a stack of override
// cursors named by their resource ids. The program sets the desktop's
// override cursor; tests keep the stack in memory.
class CursorStack {
public:
    virtual ~CursorStack() = default;
    virtual void Push(int cursorId) = 0;
    // Back to the cursor in force before the matching Push.
    virtual void Pop() = 0;
};

// Shows a cursor for the life of the scope and restores the previous one,
// however the scope is left. A null stack (no pointer to change, as on the
// command line) does nothing.
class WaitCursor {
public:
    // The cursor of long operations.
    static constexpr int kDefaultCursor = 211;

    explicit WaitCursor(CursorStack* stack, int cursorId = kDefaultCursor) : stack_(stack) {
        if (stack_) stack_->Push(cursorId);
    }
    ~WaitCursor() {
        if (stack_) stack_->Pop();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CursorStack* stack_;
};

// The stack in memory, with every cursor ever pushed.
class MemoryCursorStack final : public CursorStack {
public:
    void Push(int cursorId) override {
        stack_.push_back(cursorId);
        history_.push_back(cursorId);
    }
    void Pop() override {
        if (!stack_.empty()) stack_.pop_back();
    }
    const std::vector<int>& Current() const { return stack_; }
    const std::vector<int>& History() const { return history_; }

private:
    std::vector<int> stack_;
    std::vector<int> history_;
};

}  // namespace vlx
