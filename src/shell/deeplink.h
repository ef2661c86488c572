#pragma once
// Links of the program's scheme ("mlg://…"): they bring "main" forward and reach the pages as the event
// "deep-link". They arrive from the deep-link plugin (event-loop thread) and from a second launch's
// arguments (a worker thread).

#include <string>
#include <vector>

#include "platform/app.h"

namespace deeplink {

inline constexpr const char* kPrefix = "mlg://";
inline constexpr const char* kEvent = "deep-link";

// When `url` begins "mlg://" (ASCII case ignored): shows "main", then sends "deep-link" with `url` as
// received. Anything else is ignored. A failed send is written as "[deeplink] emit failed: {}".
void handle_url(platform::App& app, const std::string& url);

// Hands the first argument that, after leading white space, begins "mlg://" (case ignored) to
// handle_url, trimmed at both ends; later ones are ignored.
void handle_argv(platform::App& app, const std::vector<std::string>& args);

}  // namespace deeplink
