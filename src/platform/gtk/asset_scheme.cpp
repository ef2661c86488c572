#include "platform/gtk/asset_scheme.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/asset_reader.h"
#include "platform/diagnostics.h"
#include "platform/gtk/page_bridge.h"

namespace platform::gtk {
namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusNotFound = 404;
constexpr int kStatusServerError = 500;

// Answers `request` with `bytes` (referenced, not copied).
void respond_bytes(WebKitURISchemeRequest* request, int status, const char* reason, GBytes* bytes,
                   const std::string& mime, const std::string& policy, const char* cache) {
  gsize length = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  // Once headers are set WebKit takes the type from them alone, so Content-Type is repeated there.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Cache-Control", cache);
  // With its own headers set the response carries no length unless one is among them, and a page's
  // fetch could not tell how far a download has come.
  soup_message_headers_set_content_length(headers, static_cast<goffset>(length));
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// `text` as bytes that keep it alive, not copied, until WebKit has sent it.
GBytes* bytes_holding(std::shared_ptr<const std::string> text) {
  using Held = std::shared_ptr<const std::string>;
  auto* held = new Held(std::move(text));
  return g_bytes_new_with_free_func((*held)->data(), (*held)->size(),
                                    [](gpointer p) { delete static_cast<Held*>(p); }, held);
}

// Answers `request` with `body`, handed to WebKit as it is: a decoded file of several MB (the galaxy's
// catalogue) is not copied once more on its way.
void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string body, const std::string& mime,
             const std::string& policy) {
  GBytes* bytes = bytes_holding(std::make_shared<const std::string>(std::move(body)));
  respond_bytes(request, status, reason, bytes, mime, policy, "no-cache");
  g_bytes_unref(bytes);
}

struct SchemeData {
  const Context& context;
  AnswerSlots& answers;
};

// A waiting command answer, to the view it was kept for and only once.
void serve_answer(WebKitURISchemeRequest* request, AnswerSlots& answers, const std::string& id) {
  std::shared_ptr<const std::string> text = answers.take(webkit_uri_scheme_request_get_web_view(request), id);
  if (!text) {
    respond(request, kStatusNotFound, "Not Found", "not found", "text/plain", "");
    return;
  }
  GBytes* bytes = bytes_holding(std::move(text));
  respond_bytes(request, kStatusOk, "OK", bytes, "application/json; charset=utf-8", "", "no-store");
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const Context& context = static_cast<SchemeData*>(data)->context;
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::optional<std::string> path = assets::request_path(raw_path != nullptr ? raw_path : "/");
  if (path && path->rfind(kAnswerPathPrefix, 0) == 0) {
    std::string id = path->substr(std::string_view(kAnswerPathPrefix).size());
    serve_answer(request, static_cast<SchemeData*>(data)->answers, id);
    return;
  }
  const EmbeddedAsset* asset =
      path ? assets::find_served(context.assets, context.asset_count, *path) : nullptr;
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
        assets::hashes_for_page(kScriptHashes, kScriptHashCount, kPageScriptHashes, kPageScriptHashCount, asset->path);
    policy = assets::policy_with_hashes(context.content_security_policy, hashes.data(), hashes.size());
  }
  respond(request, kStatusOk, "OK", std::move(bytes.value()), mime, policy);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const Context& context, AnswerSlots& answers) {
  webkit_web_context_register_uri_scheme(web_context, kAppScheme, &serve, new SchemeData{context, answers},
                                         [](gpointer p) { delete static_cast<SchemeData*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace platform::gtk
