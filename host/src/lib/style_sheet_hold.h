#pragma once
#include <functional>
#include <vector>

namespace qlm {

// A style sheet asked for while a script is being delivered is answered once no script is. A page draws
// nothing until its style sheets are in, and every frame it draws is composited on the main thread, the
// same thread that forwards the end of each of the page's loads: a blank first frame drawn while the one
// script file comes in held its end, and with it the start of its compile, for as long as that frame took.
// Everything here runs on one thread.
class StyleSheetHold {
public:
    void scriptStarted() { ++scripts_; }
    // Answers every style sheet held once the last script has been delivered.
    void scriptEnded();
    // `answer` runs now when no script is being delivered, else when the last one ends (or at `releaseAll`).
    void styleSheet(std::function<void()> answer);
    // For a delivery that takes too long: a page must not wait on it for its first frame.
    void releaseAll();
    bool holding() const { return !held_.empty(); }

private:
    int scripts_ = 0;
    std::vector<std::function<void()>> held_;
};

}  // namespace qlm
