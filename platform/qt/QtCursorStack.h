#pragma once
#include <QCursor>
#include <functional>

#include "platform/WaitCursor.h"

namespace vlx {

// The cursor stack on the application's override cursor; the cursor of each
// id comes from the resource module through `cursorOf`.
class QtCursorStack final : public CursorStack {
public:
    explicit QtCursorStack(std::function<QCursor(int)> cursorOf) : cursorOf_(std::move(cursorOf)) {}

    void Push(int cursorId) override;
    void Pop() override;

private:
    std::function<QCursor(int)> cursorOf_;
    int depth_ = 0;
};

}  // namespace vlx
