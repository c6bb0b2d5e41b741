// The dialog facility ("dialog") where the shell offers no native dialogs (Windows): it is
// registered under its name and its commands answer that dialogs are not supported. It adds
// no page script, so a page's own alert and confirm stay as they are.
#include "commands/groups.h"
#include "oriel/facilities.h"

namespace oriel {

std::unique_ptr<Facility> make_dialog_facility() {
  return make_unsupported_group("dialog", "native dialogs", {"message", "confirm", "open", "save"});
}

}  // namespace oriel
