/*
 * Answers requests for the shell's packaged scheme. serve turns the request's address into a
 * decoded path and asks the BackendHost for that page. It replies with the page body, the content
 * type and an optional Content-Security-Policy header, or with a not-found error.
 * register_packaged_scheme installs serve on a web context, with the host as its data.
 */
#include "gtk/packaged_scheme.h"

#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "core/guarded.h"
#include "gtk/gobject_ref.h"
#include "oriel/packaged_address.h"

namespace oriel::gtk {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  // Any address that is not a packaged page, and any page the host does not have, ends here with
  // G_IO_ERROR_NOT_FOUND.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The decoded path of a request for a packaged page, or nothing for any other address.
std::optional<std::string> packaged_path(const char* uri) {
  std::optional<std::string> path = packaged_page_path(uri);
  if (!path) return std::nullopt;
  // Percent escapes are decoded; a path whose escapes decode to "\0" is refused.
  char* decoded = g_uri_unescape_string(path->c_str(), nullptr);
  if (decoded == nullptr) return std::nullopt;
  std::string result(decoded);
  g_free(decoded);
  return result;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  detail::guarded([&] {
    // The host pointer is the data given at registration; no destroy function is registered with
    // it, so nothing frees it.
    auto& host = *static_cast<detail::BackendHost*>(data);
    auto path = packaged_path(webkit_uri_scheme_request_get_uri(request));
    auto page = path ? host.serve_packaged(*path) : std::nullopt;
    if (!page) {
      finish_not_found(request);
      return;
    }
    auto size = static_cast<gint64>(page->body.size());
    // g_bytes_new copies the body, so the response does not depend on page after this call. The
    // stream keeps its own reference to the bytes, so ours is dropped right away.
    GBytes* bytes = g_bytes_new(page->body.data(), page->body.size());
    auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto response = GObjectRef<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), page->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (page->content_security_policy) {
      soup_message_headers_append(headers, "Content-Security-Policy",
                                  page->content_security_policy->c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them over
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  });
}

}  // namespace

void register_packaged_scheme(WebKitWebContext* context, detail::BackendHost& host) {
  const std::string scheme(kPackagedScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, &host, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The scheme is marked secure and allowed in CORS requests for every view on this context.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace oriel::gtk
