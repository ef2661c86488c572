#pragma once
// The page interface of one web view. An injected script (top frame only, at document start, in the
// page's world) gives pages `window.__MLG__`:
//
//   invoke(cmd, args?)          -> Promise: the command's JSON answer; rejects with the error text.
//                                  Answers of 256 KiB and more are fetched from the app scheme
//                                  (answer_slots.h) instead of riding in the reply
//   listen(event, cb)           -> a function that removes the listener
//   emit(event, payload?)       -> Promise: sends the event to every window
//   emitTo(label, event, payload?)
//   languages                   -> the user's preferred language tags from the locale ("de-AT"), most
//                                  wanted first; WebKit's navigator.languages holds only the first
//   window.label, and the current window's operations, each a Promise: scaleFactor(), outerPosition(),
//     outerSize(), setPosition(x, y), setSize(w, h) (logical pixels), setFullscreen(on), isFullscreen(),
//     hide(), close() (a close request, as the close button), startDragging(),
//     startResizeDragging(direction: "North", "NorthEast", ..., "West", "NorthWest"),
//     currentMonitor(), primaryMonitor() (null, or {name, position {x, y}, size {width, height},
//     scaleFactor, workArea {position, size}}: physical pixels; the work area is what panels leave free)
//   plugin(plugin, op, args?)   -> Promise: a plugin operation ("store", "get", {name, key}), run on a
//                                  worker thread; rejects with the error text
//
// Plugin operations, window operations and events are checked against the permission table by the
// window's label before anything runs ("<plugin>.<op> not allowed", "window.<op> not allowed", "emit
// not allowed"); commands answer in every window. Pages send only "prefs:overlay", without payload.
//
// The window's own events reach its page's listeners as "mlg://moved" {x, y}, "mlg://resized"
// {width, height} (physical pixels) and "mlg://focus" (boolean).
//
// Every message carries a random token made for this web view; a message without it (another frame, a
// foreign script) is refused and not acted on. Messages are answered on the loop thread; command calls
// run one at a time in the order they arrived.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gtk {

class GtkApp;
class GtkWindowHandle;

inline constexpr const char* kAppScheme = "mlg-app";
inline constexpr const char* kAppOrigin = "mlg-app://localhost";

class PageBridge {
 public:
  PageBridge(GtkApp& app, GtkWindowHandle& window);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // The content manager to build the web view with (owned by the bridge).
  WebKitUserContentManager* content_manager() const { return manager_; }
  // Script that delivers `event` with `payload_json` (valid JSON text) to the page's listeners.
  std::string dispatch_script(const std::string& event, const std::string& payload_json) const;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(const std::string& message_json, JSCContext* context, WebKitScriptMessageReply* reply);
  // Follows the view's loads from the first message on: a page that leaves cancels its requests.
  void watch_view();
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  GtkApp& app_;
  GtkWindowHandle& window_;
  const std::string token_;  // random, per web view
  WebKitUserContentManager* manager_ = nullptr;
  uint64_t page_;                          // the page now in the view, for its plugin requests
  WebKitWebView* watched_view_ = nullptr;  // referenced while its loads are followed
  // Command answers arrive from the loop's queue, possibly after this bridge is gone: they hold a
  // weak reference to this to know.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The page interface script for a window labelled `label` with message token `token`, telling its page
// the preferred `languages`.
std::string bridge_script(const std::string& label, const std::string& token,
                          const std::vector<std::string>& languages);

}  // namespace platform::gtk
