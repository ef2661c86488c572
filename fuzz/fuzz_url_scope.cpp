// Feeds arbitrary text to the URL scope and checks the promise the HTTP client relies on: whatever the
// scope accepts, libcurl reads the same way (https, the same host, no user, the default port), so the
// host the scope judged is the host that is contacted. Also checks that a "*." pattern never admits
// its own domain or a host outside it.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/plugins/url_scope.h"

namespace {

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return "<none>";
  std::string out = text;
  curl_free(text);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const platform::net::UrlScope any({"https://*/**"});
  static const platform::net::UrlScope below({"https://*.cards.test/**"});
  std::string text(reinterpret_cast<const char*>(data), size);

  auto parsed = platform::net::parse_https_url(text);
  if (any.allows(text) != parsed.has_value()) std::abort();
  if (below.allows(text)) {
    const std::string& host = parsed->host;
    const std::string suffix = ".cards.test";
    if (host.size() <= suffix.size() || host.compare(host.size() - suffix.size(), suffix.size(), suffix) != 0) {
      std::abort();
    }
  }
  if (!parsed) return 0;

  CURLU* url = curl_url();
  if (curl_url_set(url, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    curl_url_cleanup(url);
    return 0;  // libcurl refuses it: nothing would be sent
  }
  bool agrees = lower(part(url, CURLUPART_SCHEME)) == "https" && lower(part(url, CURLUPART_HOST)) == parsed->host &&
                part(url, CURLUPART_USER) == "<none>" &&
                (part(url, CURLUPART_PORT) == "<none>" || part(url, CURLUPART_PORT) == "443");
  curl_url_cleanup(url);
  if (!agrees) std::abort();
  return 0;
}
