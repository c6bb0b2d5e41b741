// An owned reference to a GObject (released with g_object_unref).
#pragma once

#include <glib-object.h>

#include <utility>

namespace oriel::gtk {

template <class T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference the caller already owns.
  static GObjectRef adopt(T* object) { return GObjectRef(object); }
  // Adds a reference of our own (sinking a floating one).
  static GObjectRef retain(T* object) {
    if (object != nullptr) g_object_ref_sink(object);
    return GObjectRef(object);
  }
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T* release() { return std::exchange(object_, nullptr); }
  void reset() {
    if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  explicit GObjectRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

}  // namespace oriel::gtk
