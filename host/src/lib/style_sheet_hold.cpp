#include "style_sheet_hold.h"

#include <utility>

namespace qlm {

void StyleSheetHold::scriptEnded() {
    if (scripts_ > 0) --scripts_;
    if (scripts_ == 0) releaseAll();
}

void StyleSheetHold::styleSheet(std::function<void()> answer) {
    if (scripts_ == 0)
        answer();
    else
        held_.push_back(std::move(answer));
}

void StyleSheetHold::releaseAll() {
    // An answer may start another request: the list is taken first.
    auto held = std::exchange(held_, {});
    for (auto& answer : held) answer();
}

}  // namespace qlm
