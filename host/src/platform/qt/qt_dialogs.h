#pragma once
#include "plugin_registry.h"

namespace qlm {

// The save dialog and the message, question and confirmation boxes.
Plugin dialogPlugin();

}  // namespace qlm
