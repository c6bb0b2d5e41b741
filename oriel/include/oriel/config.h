// The application's configuration record, as the shell reads it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "oriel/json.h"
#include "oriel/seeded_hash.h"
#include "oriel/semver.h"
#include "oriel/url.h"

namespace oriel {

// Alpha defaults to 255, so a default-constructed color is opaque black; equality compares all
// four channels.
struct Color {
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};
struct LogicalPosition {
  double x = 0, y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};
enum class Theme { kLight, kDark };
enum class TitleBarStyle { kVisible, kTransparent, kOverlay };
enum class ScrollBarStyle { kDefault, kFluentOverlay };
enum class BackgroundThrottling { kDisabled, kSuspend, kThrottle };
// preventOverflow: either on/off or a margin (width, height).
using PreventOverflow = std::variant<bool, std::pair<double, double>>;

// One window record. Defaults are the shell's defaults for an absent field.
struct WindowConfig {
  // Each field's initialiser is the value used when the field is absent from the record.
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // a packaged path, or an external URL
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  // The two coordinates are optional independently; nothing here requires both or neither.
  std::optional<double> x, y;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  // Three states: absent, an on/off flag, or a margin pair such as (20, 10).
  std::optional<PreventOverflow> prevent_overflow;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  std::string title = "Oriel app";
  bool fullscreen = false, focus = true, focusable = true, transparent = false, maximized = false;
  bool visible = true, decorations = true, always_on_bottom = false, always_on_top = false;
  bool visible_on_all_workspaces = false, content_protected = false, skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::kVisible;
  std::optional<LogicalPosition> traffic_light_position;
  bool hidden_title = false, accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier, additional_browser_args;
  bool shadow = true;
  std::optional<Json> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false, browser_extensions_enabled = false, use_https_scheme = false;
  // Optional, so an absent setting stays distinct from an explicit false.
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false, allow_link_preview = true, disable_input_accessory_view = false;
  std::optional<std::filesystem::path> data_directory;
  // Exactly 16 bytes when present.
  std::optional<std::array<uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::kDefault;
  bool general_autofill_enabled = true;
  std::optional<std::string> activity_name, created_by_activity_name, requested_by_scene_identifier;

  // Defaulted equality compares every field, window_effects by JSON value equality.
  friend bool operator==(const WindowConfig&, const WindowConfig&) = default;
};

struct SecurityConfig {
  std::optional<std::string> csp;      // absent: no content security policy
  std::optional<std::string> dev_csp;  // absent
  bool global_script_interface = false;
  friend bool operator==(const SecurityConfig&, const SecurityConfig&) = default;
};

// The window list is compared in order, so the same windows in another order make the settings
// unequal.
struct AppSettings {
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

struct BuildConfig {
  std::optional<Url> dev_url;
  std::optional<std::string> frontend_dist;
  friend bool operator==(const BuildConfig&, const BuildConfig&) = default;
};

enum class WebviewInstallMode { kDownloadBootstrapper, kFixedRuntime };
// Equality also compares fixed_runtime_path, so the same mode with different leftover paths
// compares unequal.
struct WebviewInstall {
  WebviewInstallMode mode = WebviewInstallMode::kDownloadBootstrapper;
  std::optional<std::filesystem::path> fixed_runtime_path;  // only for kFixedRuntime
  friend bool operator==(const WebviewInstall&, const WebviewInstall&) = default;
};

struct BundleConfig {
  std::vector<std::string> icons;
  WebviewInstall webview_install;
  friend bool operator==(const BundleConfig&, const BundleConfig&) = default;
};

// Facility name -> that facility's settings; hashed with a per-process random seed.
using FacilitySettings = std::unordered_map<std::string, Json, SeededHash>;

// Same entries; each map is searched with its own hasher, so different seeds do not matter.
inline bool same_entries(const FacilitySettings& a, const FacilitySettings& b) {
  // Checking sizes first lets a one-way scan suffice: with equal sizes, every key of `a` found in
  // `b` with an equal value leaves `b` no extra keys; {x:1} against {x:1, y:2} fails here.
  if (a.size() != b.size()) return false;
  for (const auto& [name, value] : a) {
    // The lookup uses b's own hasher, so the scan works even though each map's seed puts the same
    // key in different buckets.
    const auto other = b.find(name);
    if (other == b.end() || other->second != value) return false;
  }
  return true;
}

// Equality is written by hand because the standard map comparison assumes both maps hash alike,
// which different seeds break.
struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  AppSettings app;
  BuildConfig build;
  BundleConfig bundle;
  FacilitySettings facilities;

  // Equal content, whatever the hash seeds of the maps.
  friend bool operator==(const Config& a, const Config& b) {
    return a.product_name == b.product_name && a.version == b.version &&
           a.identifier == b.identifier && a.app == b.app && a.build == b.build &&
           a.bundle == b.bundle && same_entries(a.facilities, b.facilities);
  }
};

// The string_view fields do not own their text, which must outlive the record; version equality
// ignores build metadata, so "1.0.0+a" and "1.0.0+b" compare equal.
struct PackageInfo {
  std::string_view name;
  Version version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
  friend bool operator==(const PackageInfo&, const PackageInfo&) = default;
};

}  // namespace oriel
