// The shell's own address scheme for packaged pages ("oriel://localhost/...").
#pragma once

#include <webkit2/webkit2.h>

#include "core/backend.h"

namespace oriel::gtk {

// Registers the scheme on `context`, marked secure and usable with CORS requests. Requests
// are answered from `host`, which outlives the context.
void register_packaged_scheme(WebKitWebContext* context, detail::BackendHost& host);

}  // namespace oriel::gtk
