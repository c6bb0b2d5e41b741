// The one way our code is entered from a GLib/GTK callback.
#pragma once

#include "core/guarded.h"

namespace oriel::gtk {

using detail::guarded;

}  // namespace oriel::gtk
