#pragma once
// Serving the embedded files to the web views under "mlg-app://localhost/". Nothing is read from the
// file system: a path that is not in the table is answered 404. HTML answers carry the content
// security policy with the script hashes of the table added to `script-src`. Paths under
// "/_answers/" hand a waiting command answer to the view it was kept for (answer_slots.h).

#include <webkit2/webkit2.h>

#include "platform/context.h"
#include "platform/gtk/answer_slots.h"

namespace platform::gtk {

// Registers the scheme on `web_context`; `context` (its table and policy) and `answers` must outlive the
// web context.
void register_asset_scheme(WebKitWebContext* web_context, const Context& context, AnswerSlots& answers);

}  // namespace platform::gtk
