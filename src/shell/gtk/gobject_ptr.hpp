#pragma once

#include <glib-object.h>

#include <memory>

namespace vexlora::shell::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const noexcept {
    if (object) g_object_unref(object);
  }
};

// Owns one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};

// A string that GLib allocated and the caller must free.
using GCharsPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace vexlora::shell::gtk
