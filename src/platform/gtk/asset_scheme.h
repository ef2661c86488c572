#pragma once
// Serving the embedded files to the web views under "mlg-app://localhost/". Nothing is read from the
// file system: a path that is not in the table is answered 404. HTML answers carry the content
// security policy with the script hashes of the table added to `script-src`.

#include <webkit2/webkit2.h>

#include "platform/context.h"

namespace platform::gtk {

// Registers the scheme on `web_context`; `context` (its table and policy) must outlive the web context.
void register_asset_scheme(WebKitWebContext* web_context, const Context& context);

}  // namespace platform::gtk
