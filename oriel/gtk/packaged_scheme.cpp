#include "gtk/packaged_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "core/packaged_pages.h"
#include "gtk/gobject_ref.h"
#include "gtk/guarded.h"

namespace oriel::gtk {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The decoded path of a request to our own host, or nothing for any other authority.
std::optional<std::string> packaged_path(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  if (parsed == nullptr) return std::nullopt;
  std::optional<std::string> path;
  const char* host = g_uri_get_host(parsed);
  if (host != nullptr && std::string_view(host) == detail::kPackagedHost &&
      g_uri_get_port(parsed) == -1 && g_uri_get_userinfo(parsed) == nullptr) {
    // Percent escapes are decoded; a path whose escapes decode to "\0" is refused.
    if (char* decoded = g_uri_unescape_string(g_uri_get_path(parsed), nullptr)) {
      path = decoded[0] == '\0' ? "/" : decoded;
      g_free(decoded);
    }
  }
  g_uri_unref(parsed);
  return path;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] {
    auto& host = *static_cast<detail::BackendHost*>(data);
    auto path = packaged_path(webkit_uri_scheme_request_get_uri(request));
    auto page = path ? host.serve_packaged(*path) : std::nullopt;
    if (!page) {
      finish_not_found(request);
      return;
    }
    auto size = static_cast<gint64>(page->body.size());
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
  const std::string scheme(detail::kPackagedScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, &host, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace oriel::gtk
