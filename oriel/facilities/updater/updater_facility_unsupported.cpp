// The update facility ("updater") where the shell cannot update (Windows: no https client,
// signature check or package reader is built there): it is registered under its name and its
// commands answer that updates are not supported.
#include "commands/groups.h"
#include "oriel/facilities.h"

namespace oriel {

std::unique_ptr<Facility> make_updater_facility() {
  return make_unsupported_group("updater", "updates",
                                {"check", "download", "install", "download_and_install"});
}

}  // namespace oriel
