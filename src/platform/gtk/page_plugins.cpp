/*
 * Runs the plugin operations that pages ask for on a small pool of worker threads, and hands each
 * result to the caller's reply function. A plugin family answers only after its spec was added,
 * except for the application's name, version and identifier. Network and updater calls go to a
 * separate object that replies itself; the others pass through one dispatcher that returns the
 * answer. The settings of the added plugins are shared between threads under a mutex. Shutdown
 * ends the workers before the objects they use.
 */
#include "platform/gtk/page_plugins.h"

#include <set>

#include "platform/gtk/desktop_open.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/net_plugins.h"
#include "platform/plugins/key_value_store.h"
#include "platform/plugins/launch_links.h"
#include "platform/plugins/opener_scope.h"

namespace platform::gtk {
namespace {

// Up to four operations run side by side, so one page's calls may finish in another order than
// they were sent.
constexpr size_t kWorkerThreads = 4;
constexpr const char* kNotAvailable = "not available";
// An exit status on Linux keeps only eight bits; 256 would reach the parent process as 0.
constexpr int kMaxExitCode = 255;

Error invalid(const PageCall& call) { return make_error("invalid arguments for " + call.plugin + "." + call.op); }

// A missing key and a value of another type both give nothing. The arguments must be a JSON
// object, which run() checks first.
std::optional<std::string> string_arg(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

// Without a data folder the program still starts: the stores stay unset, and store calls then
// answer with an error. The pool comes last, after the objects its workers use.
PagePlugins::PagePlugins(GtkApp& app, std::filesystem::path executable)
    : app_(app), executable_(std::move(executable)) {
  Result<std::filesystem::path> data = app_.app_data_dir();
  const Context& context = app_.context();
  if (data) {
    plugins::StoreOptions options;
    options.folder = data.value();
    options.reserved.insert(context.reserved_data_files.begin(), context.reserved_data_files.end());
    options.window_bound = context.window_bound_stores;
    stores_ = std::make_unique<plugins::KeyValueStores>(std::move(options));
  }
  net_ = std::make_unique<NetPlugins>(app_, context,
                                      data ? std::optional<std::filesystem::path>(data.value()) : std::nullopt,
                                      executable_);
  pool_ = std::make_unique<WorkerPool>(kWorkerThreads);
}

PagePlugins::~PagePlugins() { shut_down(); }

// Takes the lock because workers may be reading the same settings. Kinds of plugin not listed here
// change nothing, and their calls answer "not available".
void PagePlugins::added(const PluginSpec& spec) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const auto* autostart = std::get_if<AutostartPlugin>(&spec)) {
    autostart_args_ = autostart->args;
  } else if (std::holds_alternative<OpenerPlugin>(spec)) {
    opener_ = true;
  } else if (std::holds_alternative<ProcessPlugin>(spec)) {
    process_ = true;
  } else if (std::holds_alternative<StorePlugin>(spec)) {
    store_ = true;
  } else if (std::holds_alternative<HttpPlugin>(spec)) {
    net_->enable_http();
  } else if (const auto* updater = std::get_if<UpdaterPlugin>(&spec)) {
    net_->enable_updater(updater->endpoints, updater->pubkey);
  } else if (const auto* links = std::get_if<DeepLinkPlugin>(&spec)) {
    deep_link_ = true;
    deep_link_schemes_ = links->schemes;
    // Worked out once from the program's start arguments; the page's later question is answered
    // from this copy.
    launch_links_ = plugins::launch_links(app_.args(), links->schemes);
  }
}

// Returns at once; the reply normally comes from a worker thread. The job holds a copy of the
// reply function, so the original is still there to refuse the call when the pool is gone or takes
// no more work.
void PagePlugins::call(PageCall call, PluginReply reply) {
  auto shared = std::make_shared<PageCall>(std::move(call));
  bool queued = pool_ && pool_->submit([this, shared, reply] {
    if (shared->plugin == "http" || shared->plugin == "updater") {
      net_->call(*shared, reply);
      return;
    }
    Result<nlohmann::json> answer = make_error(kNotAvailable);
    // An exception from an operation, such as a JSON type error, becomes an error answer for the
    // page instead of ending the worker.
    try {
      answer = run(*shared);
    } catch (const std::exception& e) {
      answer = make_error(shared->plugin + "." + shared->op + " failed: " + e.what());
    }
    // Exit and restart answer nothing: the program is on its way out.
    if (shared->plugin == "process" && answer.ok()) return;
    reply(std::move(answer));
  });
  if (!queued) reply(make_error("the program is shutting down"));
}

// Only network requests are tied to a page. After shutdown there is nothing left to cancel.
void PagePlugins::page_gone(uint64_t page) {
  if (net_) net_->page_gone(page);
}

// The order counts: running operations use the network object and the stores, so the workers end
// first, and the stores are written last to include what those operations changed. A second call,
// as from the destructor, finds the pointers empty and just flushes again.
void PagePlugins::shut_down() {
  pool_.reset();  // lets queued operations finish
  net_.reset();
  if (stores_) stores_->flush_all();
}

// Runs on a worker thread. Each family first checks that it was added, then looks at the
// operation; an unknown name in either place gives "not available".
Result<nlohmann::json> PagePlugins::run(const PageCall& call) {
  const Context& context = app_.context();
  const nlohmann::json& args = call.args;
  if (!args.is_object()) return invalid(call);

  if (call.plugin == "app") {
    if (call.op == "version") return nlohmann::json(context.version);
    if (call.op == "name") return nlohmann::json(context.product_name);
    if (call.op == "identifier") return nlohmann::json(context.identifier);
    return make_error(kNotAvailable);
  }

  // Guards the settings only. The branches that do slow work copy what they need and unlock first,
  // so one operation does not hold up the others.
  std::unique_lock<std::mutex> lock(mutex_);
  if (call.plugin == "store") {
    if (!store_) return make_error(kNotAvailable);
    lock.unlock();
    if (!stores_) return make_error("no data folder for the store");
    return stores_->call_from(call.label, call.op, args);
  }
  if (call.plugin == "autostart") {
    // The optional itself is the permission: an empty argument list still counts as added.
    if (!autostart_args_) return make_error(kNotAvailable);
    std::vector<std::string> login_args = *autostart_args_;
    lock.unlock();
    if (call.op == "enable") {
      Result<void> r = enable_autostart(context.identifier, context.product_name, executable_, login_args);
      if (!r) return make_error(r.error());
      return nlohmann::json(nullptr);
    }
    if (call.op == "disable") {
      Result<void> r = disable_autostart(context.identifier);
      if (!r) return make_error(r.error());
      return nlohmann::json(nullptr);
    }
    if (call.op == "is_enabled") {
      Result<bool> r = autostart_enabled(context.identifier, executable_);
      if (!r) return make_error(r.error());
      return nlohmann::json(r.value());
    }
    return make_error(kNotAvailable);
  }
  if (call.plugin == "opener") {
    if (!opener_) return make_error(kNotAvailable);
    lock.unlock();
    if (call.op == "open_url") {
      std::optional<std::string> url = string_arg(args, "url");
      if (!url) return invalid(call);
      // The scope is checked before the desktop sees the address, so a refused one starts nothing.
      if (!plugins::opener_scope_allows(context.opener_scope, *url)) return make_error("not allowed to open " + *url);
      Result<void> r = open_external_url(*url);
      if (!r) return make_error(r.error());
      return nlohmann::json(nullptr);
    }
    if (call.op == "reveal_item_in_dir") {
      std::optional<std::string> path = string_arg(args, "path");
      // System calls end a path at a zero byte, so the file looked up would differ from the one
      // named.
      if (!path || path->empty() || path->find('\0') != std::string::npos) return invalid(call);
      std::filesystem::path item(*path);
      std::error_code ec;
      if (!item.is_absolute()) return make_error("cannot reveal " + *path + ": not an absolute path");
      // With the error code, a lookup that fails, for instance in a forbidden folder, does not
      // throw and counts as no such file.
      if (!std::filesystem::exists(item, ec)) return make_error("cannot reveal " + *path + ": no such file");
      Result<void> r = reveal_in_file_manager(item);
      if (!r) return make_error(r.error());
      return nlohmann::json(nullptr);
    }
    return make_error(kNotAvailable);
  }
  if (call.plugin == "process") {
    if (!process_) return make_error(kNotAvailable);
    std::vector<std::string> schemes = deep_link_schemes_;
    lock.unlock();
    if (call.op == "exit") {
      auto code = args.find("code");
      // Accepts whole numbers from 0 to 255; 3.0 is refused as a floating-point number. A value
      // too large for int64_t turns negative in the conversion and is refused as well.
      if (code == args.end() || !code->is_number_integer() || code->get<int64_t>() < 0 ||
          code->get<int64_t>() > kMaxExitCode) {
        return invalid(call);
      }
      // The same road as the tray's Quit: the loop ends, window state and stores are written.
      const int status = static_cast<int>(code->get<int64_t>());
      // Exit must happen on the loop thread, so the worker only posts it. Success here means that
      // the request is queued.
      Result<void> posted = app_.post([this, status] { app_.exit(status); });
      if (!posted) return make_error(posted.error());
      return nlohmann::json(nullptr);
    }
    if (call.op == "restart") {
      // Passed on so that the restart arguments can reflect a hidden main window. A missing
      // window, or one whose state cannot be read, counts as not hidden.
      bool main_hidden = false;
      if (WindowPtr main = app_.get_window(kMainWindowLabel)) {
        Result<bool> visible = main->is_visible();
        main_hidden = visible.ok() && !visible.value();
      }
      std::vector<std::string> restart_args = plugins::restart_arguments(app_.args(), schemes, main_hidden);
      Result<void> posted = app_.post([this, restart_args] { app_.restart(restart_args); });
      if (!posted) return make_error(posted.error());
      return nlohmann::json(nullptr);
    }
    return make_error(kNotAvailable);
  }
  if (call.plugin == "deep-link") {
    if (!deep_link_) return make_error(kNotAvailable);
    // Answers null when the program was started without a link. Reading does not clear the list,
    // so a reloaded page gets the same links again. The lock stays held while they are copied.
    if (call.op == "get_current") {
      if (launch_links_.empty()) return nlohmann::json(nullptr);
      return nlohmann::json(launch_links_);
    }
    return make_error(kNotAvailable);
  }
  // Granted families the pages do not use (menus, tray, images, paths, ...).
  return make_error(kNotAvailable);
}

}  // namespace platform::gtk
