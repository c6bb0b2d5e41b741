// The yardstick: the smallest WebKitGTK script-message handler that does the bridge's job, in a
// window and browser view of its own. It reads the message text, parses it as JSON and answers
// null; its page calls it straight through window.webkit.messageHandlers.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace bench {

// Creates and shows the window; `page_script` is the page's script. The view belongs to the
// window.
WebKitWebView* open_bare_view(const char* page_script);

}  // namespace bench
