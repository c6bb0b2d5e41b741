// The browser view of this build has no developer tools.
#include "commands/devtools.h"

namespace oriel {

Expected<Json> toggle_devtools(Window&) {
  return fail("developer tools are not supported on this platform");
}

}  // namespace oriel
