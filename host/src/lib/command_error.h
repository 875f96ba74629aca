#pragma once
#include <stdexcept>
#include <string>

namespace qlm {

// A failing command's answer: `what()` is the error text the page receives.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qlm
