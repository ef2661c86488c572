#include "platform/gtk/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "platform/assets/asset_reader.h"
#include "platform/diagnostics.h"
#include "platform/gtk/page_bridge.h"

namespace platform::gtk {
namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusNotFound = 404;
constexpr int kStatusServerError = 500;

void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string body, const std::string& mime,
             const std::string& policy) {
  gsize length = body.size();
  GBytes* bytes = g_bytes_new(body.data(), length);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  // Once headers are set WebKit takes the type from them alone, so Content-Type is repeated there.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const Context& context = *static_cast<const Context*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::optional<std::string> path = assets::request_path(raw_path != nullptr ? raw_path : "/");
  const EmbeddedAsset* asset =
      path ? assets::find_asset(context.assets, context.asset_count, *path) : nullptr;
  if (asset == nullptr) {
    respond(request, kStatusNotFound, "Not Found", "not found", "text/plain", "");
    return;
  }
  Result<std::string> bytes = assets::decompress(*asset);
  if (!bytes) {
    diag(bytes.error());
    respond(request, kStatusServerError, "Internal Server Error", "", "text/plain", "");
    return;
  }
  std::string mime = asset->mime != nullptr ? asset->mime : "application/octet-stream";
  std::string policy;
  if (mime == "text/html") {
    std::vector<const char*> hashes =
        assets::hashes_for_page(kScriptHashes, kScriptHashCount, kPageScriptHashes, kPageScriptHashCount, *path);
    policy = assets::policy_with_hashes(context.content_security_policy, hashes.data(), hashes.size());
  }
  respond(request, kStatusOk, "OK", std::move(bytes.value()), mime, policy);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const Context& context) {
  webkit_web_context_register_uri_scheme(web_context, kAppScheme, &serve, const_cast<Context*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace platform::gtk
