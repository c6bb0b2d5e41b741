/*
 * Turns one window record of the configuration into C++ assignment statements on an
 * oriel::WindowConfig named window. A fixed table maps each configuration name to a member and a
 * value kind; window_statements looks up every key of the record, value_code checks the JSON value
 * against that kind and renders it as a C++ expression, and one statement is appended per key. The
 * first unknown name or mistyped value stops the whole record with an error.
 */
#include "window_fields.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "cpp_text.h"

namespace solvaren::tools {
namespace {

// Kind decides both which JSON values a field accepts and the C++ expression written for it; the
// Opt kinds and several others listed in value_code also accept null as std::nullopt.
enum class Kind {
  kBool,
  kOptBool,
  kNumber,
  kOptNumber,
  kText,
  kOptText,
  kOptPath,
  kTheme,
  kTitleBarStyle,
  kScrollBarStyle,
  kBackgroundThrottling,
  kColor,
  kPosition,
  kPreventOverflow,
  kJson,
  kBytes16,
};

struct Field {
  std::string_view name;    // as in the configuration file
  std::string_view member;  // of oriel::WindowConfig
  Kind kind;
};

// Adding a field needs a row here whose Kind renders an expression assignable to that member,
// since the generated code assigns it directly.
constexpr Field kFields[] = {
    {"label", "label", Kind::kText},
    {"create", "create", Kind::kBool},
    {"url", "url", Kind::kText},
    {"userAgent", "user_agent", Kind::kOptText},
    {"dragDropEnabled", "drag_drop_enabled", Kind::kBool},
    {"center", "center", Kind::kBool},
    {"x", "x", Kind::kOptNumber},
    {"y", "y", Kind::kOptNumber},
    {"width", "width", Kind::kNumber},
    {"height", "height", Kind::kNumber},
    {"minWidth", "min_width", Kind::kOptNumber},
    {"minHeight", "min_height", Kind::kOptNumber},
    {"maxWidth", "max_width", Kind::kOptNumber},
    {"maxHeight", "max_height", Kind::kOptNumber},
    {"preventOverflow", "prevent_overflow", Kind::kPreventOverflow},
    {"resizable", "resizable", Kind::kBool},
    {"maximizable", "maximizable", Kind::kBool},
    {"minimizable", "minimizable", Kind::kBool},
    {"closable", "closable", Kind::kBool},
    {"title", "title", Kind::kText},
    {"fullscreen", "fullscreen", Kind::kBool},
    {"focus", "focus", Kind::kBool},
    {"focusable", "focusable", Kind::kBool},
    {"transparent", "transparent", Kind::kBool},
    {"maximized", "maximized", Kind::kBool},
    {"visible", "visible", Kind::kBool},
    {"decorations", "decorations", Kind::kBool},
    {"alwaysOnBottom", "always_on_bottom", Kind::kBool},
    {"alwaysOnTop", "always_on_top", Kind::kBool},
    {"visibleOnAllWorkspaces", "visible_on_all_workspaces", Kind::kBool},
    {"contentProtected", "content_protected", Kind::kBool},
    {"skipTaskbar", "skip_taskbar", Kind::kBool},
    {"windowClassname", "window_classname", Kind::kOptText},
    {"theme", "theme", Kind::kTheme},
    {"titleBarStyle", "title_bar_style", Kind::kTitleBarStyle},
    {"trafficLightPosition", "traffic_light_position", Kind::kPosition},
    {"hiddenTitle", "hidden_title", Kind::kBool},
    {"acceptFirstMouse", "accept_first_mouse", Kind::kBool},
    {"tabbingIdentifier", "tabbing_identifier", Kind::kOptText},
    {"additionalBrowserArgs", "additional_browser_args", Kind::kOptText},
    {"shadow", "shadow", Kind::kBool},
    {"windowEffects", "window_effects", Kind::kJson},
    {"incognito", "incognito", Kind::kBool},
    {"parent", "parent", Kind::kOptText},
    {"proxyUrl", "proxy_url", Kind::kOptText},
    {"zoomHotkeysEnabled", "zoom_hotkeys_enabled", Kind::kBool},
    {"browserExtensionsEnabled", "browser_extensions_enabled", Kind::kBool},
    {"useHttpsScheme", "use_https_scheme", Kind::kBool},
    {"devtools", "devtools", Kind::kOptBool},
    {"backgroundColor", "background_color", Kind::kColor},
    {"backgroundThrottling", "background_throttling", Kind::kBackgroundThrottling},
    {"javascriptDisabled", "javascript_disabled", Kind::kBool},
    {"allowLinkPreview", "allow_link_preview", Kind::kBool},
    {"disableInputAccessoryView", "disable_input_accessory_view", Kind::kBool},
    {"dataDirectory", "data_directory", Kind::kOptPath},
    {"dataStoreIdentifier", "data_store_identifier", Kind::kBytes16},
    {"scrollBarStyle", "scroll_bar_style", Kind::kScrollBarStyle},
    {"generalAutofillEnabled", "general_autofill_enabled", Kind::kBool},
    {"activityName", "activity_name", Kind::kOptText},
    {"createdByActivityName", "created_by_activity_name", Kind::kOptText},
    {"requestedBySceneIdentifier", "requested_by_scene_identifier", Kind::kOptText},
};

// Inserts a hyphen before each ASCII capital and lowers it, so "minWidth" becomes "min-width" and
// "visibleOnAllWorkspaces" becomes "visible-on-all-workspaces"; other characters pass through.
std::string kebab_case(std::string_view camel) {
  std::string out;
  for (char c : camel) {
    if (c >= 'A' && c <= 'Z') {
      out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

const Field* find_field(std::string_view name) {
  for (const Field& field : kFields) {
    // The kebab form is recomputed for every row on each lookup; a name without capitals, such as
    // "center", matches through either comparison.
    if (field.name == name || kebab_case(field.name) == name) return &field;
  }
  return nullptr;
}

// %.17g keeps enough digits for a double to round-trip. Output without '.', 'e' or 'n' is an
// integer such as "800", which gets ".0" so that it reads as a double literal; "1e+20" and "0.5"
// are left as they are.
std::string number_literal(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  std::string literal = text;
  if (literal.find_first_of(".en") == std::string::npos) literal += ".0";
  return literal;
}

// Callers pass the table's camelCase name, so the message uses it even when the record spelled the
// field with hyphens.
oriel::Expected<std::string> wrong_type(std::string_view name, std::string_view expected) {
  return oriel::fail("window field \"" + std::string(name) + "\": expected " +
                     std::string(expected));
}

// One of a fixed set of names, mapped to an enumerator.
template <size_t N>
oriel::Expected<std::string> enumerator(
    const ConfigJson& value, std::string_view name,
    const std::array<std::pair<std::string_view, std::string_view>, N>& choices) {
  // Matching is exact and case-sensitive; a non-text value or unknown name yields an error listing
  // every accepted name in table order, for example "one of light, dark".
  if (value.is_string()) {
    for (const auto& [text, code] : choices) {
      if (value.get<std::string>() == text) return std::string(code);
    }
  }
  std::string names;
  for (const auto& [text, code] : choices) names += (names.empty() ? "" : ", ") + std::string(text);
  return wrong_type(name, "one of " + names);
}

oriel::Expected<std::string> byte_value(const ConfigJson& value) {
  // Accepts only values the JSON type reports as unsigned integers up to 255, so a negative
  // number, a float or 256 fails; both callers replace this short error text with their own
  // message.
  if (!value.is_number_unsigned() || value.get<uint64_t>() > 255) return oriel::fail("byte");
  return std::to_string(value.get<uint64_t>());
}

oriel::Expected<std::string> color_value(const ConfigJson& value, std::string_view name) {
  // Alpha defaults to 255, so "#rrggbb" and a three-element list both give an opaque colour.
  std::array<std::string, 4> parts = {"0", "0", "0", "255"};
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text.size() != 7 && text.size() != 9) return wrong_type(name, "#rrggbb or #rrggbbaa");
    if (text[0] != '#') return wrong_type(name, "#rrggbb or #rrggbbaa");
    // Walks the hex pairs after '#': three for 7 characters, four for 9. For "#ff8000" the parts
    // become 255, 128, 0 and alpha stays 255, giving oriel::Color{255, 128, 0, 255}.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
      const std::string hex = text.substr(1 + i * 2, 2);
      if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return wrong_type(name, "#rrggbb or #rrggbbaa");
      }
      // The hex-digit check above means stoul always sees two valid hex digits here.
      parts[i] = std::to_string(std::stoul(hex, nullptr, 16));
    }
  } else if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    for (size_t i = 0; i < value.size(); ++i) {
      auto part = byte_value(value[i]);
      if (!part) return wrong_type(name, "[red, green, blue(, alpha)] bytes");
      parts[i] = *part;
    }
  } else {
    return wrong_type(name, "a colour");
  }
  return "oriel::Color{" + parts[0] + ", " + parts[1] + ", " + parts[2] + ", " + parts[3] + "}";
}

oriel::Expected<std::string> value_code(const Field& field, const ConfigJson& value) {
  const std::string_view name = field.name;
  // Null is handled before the kind switch: optional kinds turn it into std::nullopt, while bool,
  // number, text, title-bar and scroll-bar fields reject it.
  if (value.is_null()) {
    switch (field.kind) {
      case Kind::kOptBool:
      case Kind::kOptNumber:
      case Kind::kOptText:
      case Kind::kOptPath:
      case Kind::kTheme:
      case Kind::kBackgroundThrottling:
      case Kind::kColor:
      case Kind::kPosition:
      case Kind::kPreventOverflow:
      case Kind::kJson:
      case Kind::kBytes16:
        return std::string("std::nullopt");
      default:
        return wrong_type(name, "a value, not null");
    }
  }
  switch (field.kind) {
    case Kind::kBool:
    case Kind::kOptBool:
      if (!value.is_boolean()) return wrong_type(name, "true or false");
      return std::string(value.get<bool>() ? "true" : "false");
    case Kind::kNumber:
    case Kind::kOptNumber:
      if (!value.is_number()) return wrong_type(name, "a number");
      // Integers and floats both go through double, so 800 is written as 800.0.
      return number_literal(value.get<double>());
    case Kind::kText:
    case Kind::kOptText:
      if (!value.is_string()) return wrong_type(name, "a text");
      return cpp_std_string(value.get<std::string>());
    case Kind::kOptPath:
      if (!value.is_string()) return wrong_type(name, "a path");
      return "std::filesystem::path(" + cpp_std_string(value.get<std::string>()) + ")";
    case Kind::kTheme:
      return enumerator<2>(value, name,
                           {{{"light", "oriel::Theme::kLight"}, {"dark", "oriel::Theme::kDark"}}});
    case Kind::kTitleBarStyle:
      return enumerator<3>(value, name,
                           {{{"Visible", "oriel::TitleBarStyle::kVisible"},
                             {"Transparent", "oriel::TitleBarStyle::kTransparent"},
                             {"Overlay", "oriel::TitleBarStyle::kOverlay"}}});
    case Kind::kScrollBarStyle:
      return enumerator<2>(value, name,
                           {{{"default", "oriel::ScrollBarStyle::kDefault"},
                             {"fluentOverlay", "oriel::ScrollBarStyle::kFluentOverlay"}}});
    case Kind::kBackgroundThrottling:
      return enumerator<3>(value, name,
                           {{{"disabled", "oriel::BackgroundThrottling::kDisabled"},
                             {"suspend", "oriel::BackgroundThrottling::kSuspend"},
                             {"throttle", "oriel::BackgroundThrottling::kThrottle"}}});
    case Kind::kColor:
      return color_value(value, name);
    case Kind::kPosition:
      // Exactly the two keys x and y, both numbers; an extra key fails rather than being ignored.
      // {"x": 10, "y": 20} becomes oriel::LogicalPosition{10.0, 20.0}.
      if (!value.is_object() || value.size() != 2 || !value.contains("x") || !value.contains("y") ||
          !value["x"].is_number() || !value["y"].is_number()) {
        return wrong_type(name, "{\"x\": number, \"y\": number}");
      }
      return "oriel::LogicalPosition{" + number_literal(value["x"].get<double>()) + ", " +
             number_literal(value["y"].get<double>()) + "}";
    case Kind::kPreventOverflow:
      // Either a bool, written as oriel::PreventOverflow(true) or (false), or a two-key object
      // whose width and height become a std::pair<double, double> argument.
      if (value.is_boolean()) {
        return std::string("oriel::PreventOverflow(") + (value.get<bool>() ? "true" : "false") +
               ")";
      }
      if (!value.is_object() || value.size() != 2 || !value.contains("width") ||
          !value.contains("height") || !value["width"].is_number() ||
          !value["height"].is_number()) {
        return wrong_type(name, "true, false or {\"width\": number, \"height\": number}");
      }
      return "oriel::PreventOverflow(std::pair<double, double>(" +
             number_literal(value["width"].get<double>()) + ", " +
             number_literal(value["height"].get<double>()) + "))";
    case Kind::kJson:
      // Any non-null JSON value is handed to json_expression without a type check here.
      return json_expression(value);
    case Kind::kBytes16: {
      // Exactly 16 elements, each checked by byte_value; [0, 1, ..., 15] becomes
      // std::array<uint8_t, 16>{0, 1, ..., 15}.
      if (!value.is_array() || value.size() != 16) return wrong_type(name, "16 bytes");
      std::string out = "std::array<uint8_t, 16>{";
      for (size_t i = 0; i < 16; ++i) {
        auto part = byte_value(value[i]);
        if (!part) return wrong_type(name, "16 bytes");
        out += (i ? ", " : "") + *part;
      }
      return out + "}";
    }
  }
  // Reached only by a Kind with no case above; every current kind returns inside the switch.
  return wrong_type(name, "a known kind");
}

}  // namespace

oriel::Expected<std::string> window_statements(const ConfigJson& record) {
  if (!record.is_object()) return oriel::fail("a window record must be an object");
  std::string statements;
  // A field given in both spellings, such as "minWidth" and "min-width", matches the same row and
  // yields two assignments; the one appended later wins when the generated code runs.
  for (const auto& [name, value] : record.items()) {
    const Field* field = find_field(name);
    if (field == nullptr) return oriel::fail("unknown window field \"" + name + "\"");
    auto code = value_code(*field, value);
    if (!code) return oriel::fail(code.error());
    // Each statement is indented two spaces and ends in a line feed, e.g. "  window.min_width =
    // 400.0;\n".
    statements += "  window." + std::string(field->member) + " = " + *code + ";\n";
  }
  return statements;
}

}  // namespace solvaren::tools
