// Window icons made from RGBA pixels.
#pragma once

#include <windows.h>

#include <utility>

#include "oriel/expected.h"
#include "oriel/icon.h"

namespace oriel::win32 {

// An icon handle of ours; destroyed when dropped.
class UniqueIcon {
 public:
  UniqueIcon() = default;
  explicit UniqueIcon(HICON icon) : icon_(icon) {}
  UniqueIcon(UniqueIcon&& other) noexcept : icon_(std::exchange(other.icon_, nullptr)) {}
  UniqueIcon& operator=(UniqueIcon&& other) noexcept {
    if (this != &other) {
      reset();
      icon_ = std::exchange(other.icon_, nullptr);
    }
    return *this;
  }
  UniqueIcon(const UniqueIcon&) = delete;
  UniqueIcon& operator=(const UniqueIcon&) = delete;
  ~UniqueIcon() { reset(); }

  HICON get() const { return icon_; }
  void reset() {
    if (icon_ != nullptr) DestroyIcon(std::exchange(icon_, nullptr));
  }

 private:
  HICON icon_ = nullptr;
};

// An icon of the picture's own size with its alpha channel (straight, not premultiplied).
Expected<UniqueIcon> make_icon(const Icon& picture);

}  // namespace oriel::win32
