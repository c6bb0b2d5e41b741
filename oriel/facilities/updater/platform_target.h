// The key under which the release feed lists this build's package.
#pragma once

#include <string_view>

namespace oriel::update {

constexpr std::string_view current_platform_target() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__linux__) && defined(__i386__)
  return "linux-i686";
#elif defined(__linux__) && defined(__arm__)
  return "linux-armv7";
#elif defined(_WIN32) && defined(__x86_64__)
  return "windows-x86_64";
#else
  return "unknown";
#endif
}

}  // namespace oriel::update
