#include "host_setup.h"
#include "qt_app.h"

namespace qlm {

bool createTray(QtApp&, std::string&) {
    return true;
}

}  // namespace qlm
