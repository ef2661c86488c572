/*
 * Gives pages of the program's own scheme a frozen __MLG__ object and answers what they send
 * through it. An injected script turns each call into a message with a secret token; handle checks
 * the page's address and the token, then acts by kind: a command, an event, a plugin call or a
 * window operation. Answers return as JSON text that the script unwraps into a value or a thrown
 * error, and a large command answer waits in a slot for the page to fetch. Plugin and window
 * answers are posted to the loop. Each load start seen on the watched view gives the page a new
 * number, which ends the old page's plugin work.
 */
#include "platform/gtk/page_bridge.h"

#include <atomic>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "platform/gtk/answer_slots.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/page_plugins.h"

namespace platform::gtk {
namespace {

// The page script looks up this same name under messageHandlers, and the signal connected in the
// constructor ends in it, so the three must change together.
constexpr const char* kHandlerName = "mlg";
// Command answers from this size on are fetched by the page instead of riding in the reply.
constexpr size_t kInlineAnswerLimit = 256 * 1024;
// The one event pages send: another page changed a shared preference. It carries nothing; the others
// re-read the preferences themselves, so a page cannot forge program events or their payloads.
constexpr const char* kPageEvent = "prefs:overlay";

// Shared by the bridges of all windows, so one number does not stand for two pages and can serve
// as a key for a page's running requests.
std::atomic<uint64_t> next_page_number{1};

// Placeholders: @LABEL@ and @TOKEN@ (JSON string literals), @LANGUAGES@ (a JSON array of strings).
constexpr const char* kBridgeScript = R"JS((function () {
  "use strict";
  if (window.top !== window || location.protocol !== "mlg-app:") return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.mlg;
  if (!channel || window.__MLG__) return;
  var token = @TOKEN@;
  var label = @LABEL@;
  // Taken before any page script runs, so a page cannot stand in for it.
  var fetchAnswer = window.fetch.bind(window);
  var invalid = function () { throw "invalid command answer"; };
  var post = function (message) {
    message.token = token;
    return channel.postMessage(message).then(function (text) {
      var answer = JSON.parse(text);
      if (!answer.ok) throw answer.error;
      if (typeof answer.fetch !== "string") return answer.value;
      return fetchAnswer("/_answers/" + answer.fetch, { cache: "no-store" }).then(function (response) {
        if (!response.ok) throw "command answer lost";
        return response.json().catch(invalid);
      });
    });
  };
  var listeners = new Map();
  var dispatch = function (event, payload) {
    var set = listeners.get(event);
    if (!set) return;
    Array.from(set).forEach(function (cb) {
      try { cb(payload); } catch (e) { console.error(e); }
    });
  };
  Object.defineProperty(window, "__mlg_dispatch_" + token, { value: dispatch });
  var op = function (name, args) { return post({ kind: "window", op: name, args: args || {} }); };
  var win = Object.freeze({
    label: label,
    scaleFactor: function () { return op("scale_factor"); },
    outerPosition: function () { return op("outer_position"); },
    outerSize: function () { return op("outer_size"); },
    setPosition: function (x, y) { return op("set_position", { x: x, y: y }); },
    setSize: function (w, h) { return op("set_size", { width: w, height: h }); },
    setFullscreen: function (on) { return op("set_fullscreen", { on: !!on }); },
    isFullscreen: function () { return op("is_fullscreen"); },
    hide: function () { return op("hide"); },
    close: function () { return op("close"); },
    startDragging: function () { return op("start_dragging"); },
    startResizeDragging: function (d) { return op("start_resize_dragging", { direction: String(d) }); },
    currentMonitor: function () { return op("current_monitor"); },
    primaryMonitor: function () { return op("primary_monitor"); },
    composited: function () { return op("composited"); }
  });
  var api = Object.freeze({
    invoke: function (cmd, args) {
      return post({ kind: "invoke", cmd: String(cmd), args: args === undefined ? {} : args });
    },
    listen: function (event, cb) {
      var name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      var entry = function (payload) { cb(payload); };
      listeners.get(name).add(entry);
      return function () {
        var set = listeners.get(name);
        if (set) set.delete(entry);
      };
    },
    emit: function (event, payload) {
      return post({ kind: "emit", event: String(event), payload: payload === undefined ? null : payload });
    },
    emitTo: function (target, event, payload) {
      return post({ kind: "emit", target: String(target), event: String(event),
                    payload: payload === undefined ? null : payload });
    },
    plugin: function (plugin, op, args) {
      return post({ kind: "plugin", plugin: String(plugin), op: String(op), args: args === undefined ? {} : args });
    },
    languages: Object.freeze(@LANGUAGES@),
    window: win
  });
  Object.defineProperty(window, "__MLG__", { value: api });
})();
)JS";

// The search goes on behind the inserted text, so a replacement that contains the placeholder is
// not replaced again. With "a" to "aa", "ba" becomes "baa" and the search resumes at position 3.
// `from` must not be empty, since an empty text is found everywhere and the loop would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

// Positions and sizes go out as Monitor holds them, not divided by the scale factor; a page that
// needs logical units converts them itself.
nlohmann::json monitor_json(const Monitor& m) {
  const PhysicalRect work = m.free_area();
  return {{"name", m.name},
          {"position", {{"x", m.position.x}, {"y", m.position.y}}},
          {"size", {{"width", m.size.width}, {"height", m.size.height}}},
          {"scaleFactor", m.scale_factor},
          {"workArea",
           {{"position", {{"x", work.position.x}, {"y", work.position.y}}},
            {"size", {{"width", work.size.width}, {"height", work.size.height}}}}}};
}

// JSON text of `j`; bytes that are not UTF-8 (an error naming a file, say) become U+FFFD instead of
// throwing, which on the loop would end the program.
std::string json_text(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The reply text the page script reads: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
std::string answer_text(const Result<nlohmann::json>& r) {
  if (r.ok()) return json_text(nlohmann::json{{"ok", true}, {"value", r.value()}});
  return json_text(nlohmann::json{{"ok", false}, {"error", r.error()}});
}

// Whether `text` is one JSON value with valid UTF-8 in its strings. A validating pass without a
// document: several times faster than building one, which counts for answers of tens of megabytes.
bool is_json_text(const std::string& text) {
  // The true lets simdjson copy the text into a buffer with spare room at its end, because it
  // reads in blocks beyond the last byte and a std::string does not promise that room.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  return parser.parse(text.data(), text.size(), true).get(root) == simdjson::SUCCESS;
}

// The reply text of a command's answer that is JSON text already: {"ok":true,"value":<text>}.
std::string answer_text_around(const std::string& value_text) {
  // The text is pasted in unchecked, so the caller must have passed it through is_json_text:
  // something like 1,"ok":false would otherwise add a member to the reply. For [1,2] the reserve
  // is 19 + 5 + 1 = 25 bytes, exactly the finished text.
  constexpr std::string_view kHead = "{\"ok\":true,\"value\":";
  std::string text;
  text.reserve(kHead.size() + value_text.size() + 1);
  text.append(kHead).append(value_text).push_back('}');
  return text;
}

// The string member `key` of a page message; empty when absent or of another type.
std::string string_field(const nlohmann::json& message, const char* key) {
  // A message without a kind, for example, gives "" here and ends in handle's last answer,
  // "unknown message".
  auto it = message.find(key);
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Callers name T themselves, as in as_json<double>, because it cannot be deduced from a lambda
// passed for a std::function.
template <class T>
Result<nlohmann::json> as_json(const Result<T>& r, const std::function<nlohmann::json(const T&)>& to_json) {
  if (!r) return make_error(r.error());
  return to_json(r.value());
}

// Success without a value becomes JSON null, so the page's promise still resolves.
Result<nlohmann::json> done(const Result<void>& r) {
  if (!r) return make_error(r.error());
  return nlohmann::json(nullptr);
}

// Sets ok to false on failure and leaves it alone otherwise, so a caller can start with true, read
// several numbers and test once. The 0 returned on failure must not be used before that test.
double number_arg(const nlohmann::json& args, const char* key, bool& ok) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) {
    ok = false;
    return 0;
  }
  return it->get<double>();
}

// The current-window operations that pages may use.
Result<nlohmann::json> window_operation(GtkApp& app, GtkWindowHandle& w, const std::string& op,
                                        const nlohmann::json& args) {
  // The names are those the page script passes to its op function. The caller has already checked
  // the permission and that the view exists, and runs this on the loop thread.
  if (op == "scale_factor") {
    return as_json<double>(w.scale_factor(), [](const double& s) { return nlohmann::json(s); });
  }
  if (op == "outer_position") {
    return as_json<PhysicalPosition>(w.outer_position(), [](const PhysicalPosition& p) {
      return nlohmann::json{{"x", p.x}, {"y", p.y}};
    });
  }
  if (op == "outer_size") {
    return as_json<PhysicalSize>(w.outer_size(), [](const PhysicalSize& s) {
      return nlohmann::json{{"width", s.width}, {"height", s.height}};
    });
  }
  // Both operations take two logical numbers. With {"x":10} alone, reading y clears ok and the
  // window is not moved.
  if (op == "set_position" || op == "set_size") {
    bool ok = true;
    bool position = op == "set_position";
    double a = number_arg(args, position ? "x" : "width", ok);
    double b = number_arg(args, position ? "y" : "height", ok);
    if (!ok) return make_error("invalid arguments for " + op);
    return done(position ? w.set_position(LogicalPosition{a, b}) : w.set_inner_size(LogicalSize{a, b}));
  }
  if (op == "set_fullscreen") {
    auto it = args.find("on");
    if (it == args.end() || !it->is_boolean()) return make_error("invalid arguments for " + op);
    return done(w.set_fullscreen(it->get<bool>()));
  }
  if (op == "is_fullscreen") {
    return as_json<bool>(w.is_fullscreen(), [](const bool& b) { return nlohmann::json(b); });
  }
  if (op == "hide") return done(w.hide());
  if (op == "close") return done(w.close());
  if (op == "start_dragging") return done(w.begin_move_drag());
  if (op == "start_resize_dragging") {
    auto it = args.find("direction");
    if (it == args.end() || !it->is_string()) return make_error("invalid arguments for " + op);
    return done(w.begin_resize_drag(it->get<std::string>()));
  }
  // Having no monitor is a valid answer, null, and differs from a failed query, which as_json
  // passes on as an error.
  auto monitor = [](const std::optional<Monitor>& m) {
    return m ? monitor_json(*m) : nlohmann::json(nullptr);
  };
  if (op == "current_monitor") return as_json<std::optional<Monitor>>(w.current_monitor(), monitor);
  if (op == "primary_monitor") return as_json<std::optional<Monitor>>(app.primary_monitor(), monitor);
  // Whether transparent pixels really show what lies below; "mlg://composited" tells of a change.
  if (op == "composited") return nlohmann::json(w.composited());
  return make_error("unknown window operation " + op);
}

}  // namespace

std::string bridge_script(const std::string& label, const std::string& token,
                          const std::vector<std::string>& languages) {
  // The values go in as JSON literals with their quotes and escapes, so a label like a"b becomes
  // "a\"b" and cannot end the string early. The placeholders in the script therefore stand without
  // quotes.
  std::string script = kBridgeScript;
  replace_all(script, "@TOKEN@", nlohmann::json(token).dump());
  replace_all(script, "@LABEL@", nlohmann::json(label).dump());
  replace_all(script, "@LANGUAGES@", json_text(nlohmann::json(languages)));
  return script;
}

// The script and the handler must be in place before the view loads a page: the script runs at
// document start and gives up when it finds no handler. The token is made first because the script
// text contains it.
PageBridge::PageBridge(GtkApp& app, GtkWindowHandle& window)
    : app_(app), window_(window), token_(random_token()), manager_(webkit_user_content_manager_new()),
      page_(next_page_number++) {
  std::string script = bridge_script(window.label(), token_, app.preferred_languages());
  // With neither an allow list nor a block list, WebKit injects this into every top-level page;
  // the script itself returns early where the protocol is not mlg-app:.
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager_, user_script);
  webkit_user_script_unref(user_script);
  // The null world name selects the page's main world, where the injected script runs as well.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kHandlerName, nullptr);
  g_signal_connect(manager_, "script-message-with-reply-received::mlg", G_CALLBACK(&PageBridge::on_message),
                   this);
}

PageBridge::~PageBridge() {
  // The handlers hold this as a bare pointer, so they are disconnected before the bridge goes, as
  // the view and the manager may live on through other references. watched_view_ is null if no
  // message was ever accepted.
  if (watched_view_ != nullptr) {
    app_.answer_slots().drop(watched_view_);
    g_signal_handlers_disconnect_by_data(watched_view_, this);
    g_object_unref(watched_view_);
  }
  // Cancels for the page shown last; on_load_changed does the same for a page that is replaced.
  if (PagePlugins* plugins = app_.page_plugins()) plugins->page_gone(page_);
  if (manager_ != nullptr) {
    g_signal_handlers_disconnect_by_data(manager_, this);
    webkit_user_content_manager_unregister_script_message_handler(manager_, kHandlerName);
    g_object_unref(manager_);
  }
}

// The payload is pasted in as it is and must be valid JSON text, while the event name is quoted
// here. Event saved with {"n":1} ends in d("saved",{"n":1}). Where the bridge script did not set
// itself up, d is undefined and the call does nothing.
std::string PageBridge::dispatch_script(const std::string& event, const std::string& payload_json) const {
  return "(function(){var d=window[\"__mlg_dispatch_" + token_ + "\"];if(d)d(" + json_text(event) +
         "," + payload_json + ");})();";
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  char* text = jsc_value_to_json(message, 0);
  // A message that has no JSON form becomes "null", which handle refuses as not an object, so the
  // page still gets an answer.
  std::string json = text != nullptr ? text : "null";
  g_free(text);
  bridge->app_.guarded([&] { bridge->handle(json, jsc_value_get_context(message), reply); });
  // TRUE tells WebKit that the message is taken care of, even if the reply follows later.
  return TRUE;
}

void PageBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  // Later events of the same load must not pass: they would give the new page another number and
  // cancel what it had just asked for.
  if (event != WEBKIT_LOAD_STARTED) return;
  if (bridge->watched_view_ != nullptr) bridge->app_.answer_slots().drop(bridge->watched_view_);
  // The page is leaving: what it asked for and still runs is cancelled, and the next page starts afresh.
  uint64_t gone = bridge->page_;
  bridge->page_ = next_page_number++;
  if (PagePlugins* plugins = bridge->app_.page_plugins()) plugins->page_gone(gone);
}

// Called for each accepted message but connects once. Waiting for a message loses nothing, since a
// page that sent none has nothing to cancel. The reference keeps the pointer valid for the
// destructor, even if the window has let go of the view.
void PageBridge::watch_view() {
  WebKitWebView* view = window_.web_view();
  if (watched_view_ != nullptr || view == nullptr) return;
  watched_view_ = WEBKIT_WEB_VIEW(g_object_ref(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(&PageBridge::on_load_changed), this);
}

void PageBridge::handle(const std::string& message_json, JSCContext* context, WebKitScriptMessageReply* reply) {
  // The false turns exceptions off: broken text gives a discarded value, which fails the object
  // test below and is refused.
  nlohmann::json message = nlohmann::json::parse(message_json, nullptr, false);
  const char* uri = webkit_web_view_get_uri(window_.web_view());
  bool from_app = uri != nullptr && g_str_has_prefix(uri, "mlg-app://");
  // Refused this way, the page's promise rejects in WebKit itself, without the {"ok":false} text
  // used for the errors further down.
  if (!from_app || !message.is_object() || !message.contains("token") || message["token"] != token_) {
    webkit_script_message_reply_return_error_message(reply, "message refused");
    return;
  }
  watch_view();
  // The reply outlives this signal: command calls are answered from the loop's queue.
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  auto reply_with = [reply, context](const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    g_object_unref(context);
    webkit_script_message_reply_unref(reply);
  };
  auto answer = [reply_with](const Result<nlohmann::json>& r) { reply_with(answer_text(r)); };

  std::string kind = string_field(message, "kind");
  if (kind == "invoke") {
    std::string name = string_field(message, "cmd");
    nlohmann::json args = message.contains("args") ? message["args"] : nlohmann::json::object();
    if (!args.is_object()) {
      answer(make_error("invalid arguments for " + name));
      return;
    }
    // The command may be answered after this bridge is gone. This weak pointer is tested before
    // the answer touches window_ or app_; the other branches work on captured copies alone.
    std::weak_ptr<int> alive = life_;
    // The limit is 262144 bytes: an answer of 262143 rides in the reply, one of 262144 goes to a
    // slot. If the bridge or its view has gone meanwhile, a large answer takes the inline way too.
    auto on_answer = [this, alive, answer, reply_with](Result<std::string> r) {
      if (!r) {
        answer(make_error(r.error()));
        return;
      }
      // A large answer waits for the page's fetch, where it arrives as a response body. The page parses
      // that alone, so nothing in it can change the reply around it; a body that is not one JSON value
      // rejects there as "invalid command answer". Only its bytes are checked here.
      if (r.value().size() >= kInlineAnswerLimit && !alive.expired() && window_.web_view() != nullptr) {
        if (!simdjson::validate_utf8(r.value().data(), r.value().size())) {
          answer(make_error("invalid command answer"));
          return;
        }
        // The page script appends this id to /_answers/ and fetches it. The slot belongs to the
        // view, so a new load or the end of the bridge drops an answer nobody fetched.
        std::string id = app_.answer_slots().keep(window_.web_view(), std::move(r.value()));
        reply_with(json_text(nlohmann::json{{"ok", true}, {"fetch", id}}));
        return;
      }
      // The answer is JSON text already: it is checked without building it as a document, and handed
      // on inside the reply as it is.
      if (!is_json_text(r.value())) {
        answer(make_error("invalid command answer"));
        return;
      }
      reply_with(answer_text_around(r.value()));
    };
    app_.handle_command(window_.label(), name, std::move(args), std::move(on_answer));
    return;
  }
  const std::string& label = window_.label();
  const PermissionTable& permissions = app_.context().permissions;
  if (kind == "emit") {
    // A target that is not a string counts as none, so the message is treated as a broadcast and
    // needs the permission for that.
    bool targeted = message.contains("target") && message["target"].is_string();
    if (!permissions.allows(label, targeted ? "event.emit_to" : "event.emit")) {
      answer(make_error("emit not allowed"));
      return;
    }
    std::string event = string_field(message, "event");
    if (event != kPageEvent) {
      answer(make_error("event " + event + " not allowed"));
      return;
    }
    // Whatever payload the page sent is not read; listeners get null.
    Result<void> r = targeted ? app_.emit_to(message["target"].get<std::string>(), event, "null")
                              : app_.emit(event, "null");
    answer(done(r));
    return;
  }
  if (kind == "plugin") {
    std::string plugin = string_field(message, "plugin");
    std::string op = string_field(message, "op");
    // The permission is the plugin and the operation joined by a dot, such as http.fetch. It is
    // checked before the arguments are looked at.
    if (!permissions.allows(label, plugin + "." + op)) {
      answer(make_error(plugin + "." + op + " not allowed"));
      return;
    }
    PagePlugins* plugins = app_.page_plugins();
    if (plugins == nullptr) {
      answer(make_error("not available"));
      return;
    }
    // The page number is copied now, so a fetch asked for just before a navigation still belongs
    // to the page that asked, and page_gone finds it.
    PageCall call{label, page_, plugin, op, message.contains("args") ? message["args"] : nlohmann::json::object()};
    // Worker threads answer through the loop: WebKit's reply is only touched there.
    GtkApp& app = app_;
    // Captures the app and not this, because a worker may answer after the window and its bridge
    // are gone.
    plugins->call(std::move(call), [&app, answer](Result<nlohmann::json> r) {
      // Shared, so that copying the posted task does not copy a possibly large response.
      auto result = std::make_shared<Result<nlohmann::json>>(std::move(r));
      (void)app.post([answer, result] { answer(*result); });
    });
    return;
  }
  if (kind == "window") {
    std::string op = string_field(message, "op");
    if (!permissions.allows(label, "window." + op)) {
      answer(make_error("window." + op + " not allowed"));
      return;
    }
    nlohmann::json args = message.contains("args") ? message["args"] : nlohmann::json::object();
    // Run after this signal returns: a close or hide must not tear the view down under WebKit's feet.
    auto self = window_.shared_from_this();
    GtkApp& app = app_;
    // self keeps the window object alive until the task runs, but its widgets may be destroyed by
    // then, which the null view shows.
    Result<void> posted = app_.post([&app, self, op, args, answer] {
      if (self->web_view() == nullptr) {
        answer(make_error("window destroyed"));
        return;
      }
      answer(window_operation(app, *self, op, args));
    });
    // A task that was not accepted will not run, so the answer has to come from here.
    if (!posted) answer(make_error(posted.error()));
    return;
  }
  // Even an unknown kind is answered, which settles the page's promise and releases the references
  // held for the reply.
  answer(make_error("unknown message"));
}

}  // namespace platform::gtk
