#include "facilities/shell/desktop_open.h"

#include <gio/gio.h>

#include <memory>

namespace oriel {

namespace {
struct GFreeDeleter {
  void operator()(void* pointer) const { g_free(pointer); }
};
struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
}  // namespace

Expected<void> open_with_desktop(const std::string& address) {
  // xdg-open is the desktop's entry point to the user's chosen handlers; it is run directly with
  // the address as its one argument (no command interpreter), found on PATH like any command.
  // GLib's spawn reaps it through an intermediate child, so no zombie is left behind, and closes
  // our other descriptors in the child.
  std::unique_ptr<char, GFreeDeleter> opener(g_find_program_in_path("xdg-open"));
  GError* raw_error = nullptr;
  if (opener) {
    const char* argv[] = {opener.get(), address.c_str(), nullptr};
    if (g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                      nullptr, &raw_error)) {
      return {};
    }
  } else if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &raw_error)) {
    // Without xdg-open, GIO's own default-application look-up does the same job.
    return {};
  }
  std::unique_ptr<GError, GErrorDeleter> error(raw_error);
  return fail("failed to open `" + address + "`: " + (error ? error->message : "unknown error"));
}

}  // namespace oriel
