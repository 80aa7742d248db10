#include "shell/gtk/scheme_handler.hpp"

#include <libsoup/soup.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "shell/asset_server.hpp"
#include "shell/gtk/callback_guard.hpp"
#include "shell/page_origin.hpp"

namespace vexlora::shell::gtk {
namespace {

using Headers = std::span<const std::pair<std::string, std::string>>;

void free_body(gpointer body) { delete static_cast<std::vector<std::uint8_t>*>(body); }

// `extra` are the configured headers, added to every response after the shell's own.
void respond(WebKitURISchemeRequest* request, std::vector<std::uint8_t> body, const std::string& content_type,
             int status, const std::optional<std::string>& policy, Headers extra) {
  // The body moves into the stream without a copy and is freed with it.
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(), free_body, owned);
  GObjectPtr<GInputStream> stream{g_memory_input_stream_new_from_bytes(bytes)};
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> response{
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(owned->size()))};
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // The type goes into the headers as well: without it the page's own view of the response (fetch, for
  // one) has no Content-Type at all.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  if (policy) soup_message_headers_append(headers, std::string(csp_header_name).c_str(), policy->c_str());
  for (const auto& [name, value] : extra) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void respond_text(WebKitURISchemeRequest* request, int status, std::string_view text, Headers extra) {
  respond(request, std::vector<std::uint8_t>(text.begin(), text.end()), "text/plain", status, std::nullopt, extra);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  App& app = *static_cast<App*>(data);
  guarded(app, [&] {
    const config::AppConfig& config = app.context.config;
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // Only the window's own origin is served; another host of the scheme is another origin.
    if (!uri || !is_app_url(uri)) {
      respond_text(request, 404, "not found", config.extra_headers);
      return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    const PagePolicy policy{config.content_security_policy, config.add_hashes_to_policy};
    AssetResponse asset = serve_asset(app.context.assets, policy, path ? path : "");
    if (!asset.found) {
      respond_text(request, 404, "asset not found", config.extra_headers);
      return;
    }
    respond(request, std::move(asset.body), asset.content_type, 200, asset.csp, config.extra_headers);
  });
}

}  // namespace

void register_app_scheme(App& app, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, std::string(app_scheme).c_str(), on_scheme_request, &app,
                                         nullptr);
}

}  // namespace vexlora::shell::gtk
