#include "platform/gtk/gtk_app.h"

#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/file_modes.h"
#include "platform/user_folders.h"
#include "platform/automation_switch.h"
#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/desktop_open.h"
#include "platform/gtk/gdk_monitors.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/page_downloads.h"
#include "platform/gtk/page_plugins.h"
#include "platform/gtk/single_instance.h"
#include "platform/gtk/tray_indicator.h"
#include "platform/gtk/window_state.h"
#include "platform/plugins/installed_program.h"
#include "platform/plugins/launch_links.h"
#include "platform/preferred_languages.h"

namespace platform::gtk {
namespace {

constexpr size_t kTasksPerDrain = 64;  // then GTK's own events get a turn
// How often a web process checks its memory against the pressure thresholds, in seconds.
constexpr double kMemoryPollSeconds = 120;
constexpr size_t kMaxThreadNameBytes = 15;
constexpr int kShutdownIterations = 1000;
// The exit status of a launch that found another instance running but could not hand over to it.
constexpr int kNotHandedOverStatus = 1;

std::optional<std::filesystem::path> env_dir(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

// $XDG_<kind>_HOME, else $HOME/<fallback>.
Result<std::filesystem::path> xdg_home(const char* variable, const char* fallback) {
  if (auto dir = xdg_user_folder(variable, fallback)) return *dir;
  return make_error(std::string("no home directory for ") + variable);
}

bool valid_json(const std::string& text) { return nlohmann::json::accept(text); }

// The window whose view a WebDriver session drives.
constexpr const char* kAutomationWindow = kMainWindowLabel;

// The file this process runs. Read once at start: after an update renames a new file over it, the
// kernel's link names the old, deleted one.
std::filesystem::path running_executable(const std::vector<std::string>& args) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe;
  if (!args.empty()) return std::filesystem::absolute(args.front(), ec);
  return {};
}

}  // namespace

GtkApp::GtkApp(std::vector<std::string> args)
    : args_(std::move(args)), automation_(automation_requested(args_)), executable_(running_executable(args_)) {}

GtkApp::~GtkApp() {
  page_plugins_.reset();
  tray_.reset();
  single_instance_.reset();
  if (web_context_ != nullptr) g_object_unref(web_context_);
  if (loop_ != nullptr) g_main_loop_unref(loop_);
}

// --- Event loop ---

bool GtkApp::is_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }

Result<void> GtkApp::post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  if (loop_ended_) return make_error(kLoopEnded);
  queue_.push_back(std::move(task));
  if (!drain_scheduled_) {
    drain_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkApp::drain_queue, this, nullptr);
  }
  return ok();
}

gboolean GtkApp::drain_queue(gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  for (size_t i = 0; i < kTasksPerDrain; ++i) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(app->queue_mutex_);
      // Once the loop is told to end (exit, or a Panic in the task before) no further task runs.
      bool quitting = app->loop_entered_ && !g_main_loop_is_running(app->loop_);
      if (app->queue_.empty() || app->loop_ended_ || quitting) {
        app->drain_scheduled_ = false;
        return G_SOURCE_REMOVE;
      }
      task = std::move(app->queue_.front());
      app->queue_.pop_front();
    }
    app->guarded(task);
  }
  return G_SOURCE_CONTINUE;
}

void GtkApp::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Panic&) {
    fail_loop(std::current_exception());
  } catch (const std::exception& e) {
    fail_loop(std::make_exception_ptr(Panic(e.what())));
  } catch (...) {
    fail_loop(std::make_exception_ptr(Panic("unknown exception on the event loop")));
  }
}

void GtkApp::fail_loop(std::exception_ptr error) {
  if (!loop_error_) loop_error_ = std::move(error);
  if (loop_ != nullptr) g_main_loop_quit(loop_);
}

void GtkApp::exit(int code) {
  exit_code_ = code;
  if (loop_ != nullptr) g_main_loop_quit(loop_);
}

// --- Start and end ---

// GDK opens the display choosing its visuals through GLX, which loads the GL driver: with software GL
// that is Mesa and LLVM, about a third of a second before the tracker may start. Nothing in this
// program draws with GDK's GL (the pages are drawn without compositing), so the display is opened
// without it, unless the user chose a GL mode. Only the opening reads the switch; it is taken away
// again so that the processes started later (WebKit's, a browser for a link) do not inherit it.
bool GtkApp::open_display() {
  constexpr const char* kGdkGl = "GDK_GL";
  const bool chosen = std::getenv(kGdkGl) != nullptr;
  if (!chosen) setenv(kGdkGl, "disable", 1);
  const bool opened = gtk_init_check(nullptr, nullptr);
  if (!chosen) unsetenv(kGdkGl);
  return opened;
}

Result<int> GtkApp::run(Builder builder, Context context) {
  loop_thread_ = std::this_thread::get_id();
  context_ = std::move(context);
  builder_ = std::move(builder);

  // Before anything is written or started: the web engine's processes inherit the umask, and write
  // their storage and caches with their own default modes, some of it while the program quits.
  adopt_private_umask();

  // The data folder holds the history (other players' names and decks): this user's alone when new.
  if (Result<std::filesystem::path> data = app_data_dir()) (void)create_private_dirs(data.value());

  // A later launch hands over to the running one before it opens anything of its own.
  for (const PluginSpec& spec : builder_.plugins) {
    if (!std::holds_alternative<SingleInstancePlugin>(spec)) continue;
    Result<std::filesystem::path> data = app_data_dir();
    std::filesystem::path socket =
        instance_socket_path(context_.identifier, data ? data.value() : std::filesystem::temp_directory_path());
    char* cwd = g_get_current_dir();
    LaunchRole role = LaunchRole::kFirst;
    auto claimed = SingleInstanceServer::claim(socket, without_automation(args_), cwd != nullptr ? cwd : "", role);
    g_free(cwd);
    if (role == LaunchRole::kHandedOver) return 0;
    if (role == LaunchRole::kNotHandedOver) {
      // Another instance runs: this launch must not become a second one, whatever went wrong.
      diag("[single-instance] Marrowlight is already running and did not take this launch (" + claimed.error() +
           "); exiting");
      return kNotHandedOverStatus;
    }
    if (!claimed) {
      diag("[single-instance] " + claimed.error());
    } else {
      single_instance_ = std::move(claimed.value());
    }
  }

  if (!open_display()) return make_error("cannot open the display");
  loop_ = g_main_loop_new(nullptr, FALSE);

  for (auto& [key, value] : builder_.managed) set_state_slot(key.c_str(), value);
  page_plugins_ = std::make_unique<PagePlugins>(*this, executable_);
  if (single_instance_) {
    for (const PluginSpec& spec : builder_.plugins) {
      if (const auto* si = std::get_if<SingleInstancePlugin>(&spec)) single_instance_->serve(*this, si->on_second_launch);
    }
  }
  for (const PluginSpec& spec : builder_.plugins) {
    Result<void> added = add_plugin(spec);
    if (!added) diag(std::string("[plugin] ") + added.error());
  }

  // A session that ends sends SIGTERM: the run ends as a quit does, so window state is saved. Caught
  // before the early start, since the tracker may be writing the history from then on; one that comes
  // before the loop runs ends it as soon as it starts.
  auto quit_on_signal = [](gpointer self) -> gboolean {
    static_cast<GtkApp*>(self)->exit(0);
    return G_SOURCE_CONTINUE;
  };
  guint term_source = g_unix_signal_add(SIGTERM, quit_on_signal, this);
  guint int_source = g_unix_signal_add(SIGINT, quit_on_signal, this);

  // The windows are queued first, so whatever the early start sends to the pages is delivered after
  // the windows exist, as it would be from setup; building the web context and "main" then no longer
  // holds back work that needs neither (the tracker reads the logs meanwhile).
  Result<void> started = post([this] { start_setup(); });
  if (!started) return make_error(started.error());
  if (builder_.before_windows) {
    try {
      builder_.before_windows(*this);
    } catch (...) {
      release_single_instance();
      throw;
    }
  }

  // One web context for every window: shared local storage, and "storage" events between windows.
  Result<std::filesystem::path> data_home = xdg_home("XDG_DATA_HOME", ".local/share");
  Result<std::filesystem::path> cache_home = xdg_home("XDG_CACHE_HOME", ".cache");
  std::filesystem::path data_dir =
      (data_home ? data_home.value() : std::filesystem::temp_directory_path()) / context_.identifier / "webview";
  std::filesystem::path cache_dir =
      (cache_home ? cache_home.value() : std::filesystem::temp_directory_path()) / context_.identifier / "webview";
  // The engine keeps the pages' local storage and its caches here. Under the private umask all it makes
  // is this user's alone; what older versions let it leave open to others is closed once.
  for (const std::filesystem::path& folder : {data_dir, cache_dir}) (void)make_private_tree_once(folder);
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  // A web process measures its own memory (a walk over all its mappings) at every poll of its memory
  // pressure handler. The pages' memory changes slowly while the program sits beside the game, so it
  // looks less often than a browser's default; the limits stay WebKit's.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(memory, kMemoryPollSeconds);
  web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager,
                                                 "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data_manager);
  // The pages are one application that never navigates away: no back-forward pages to keep, and
  // memory caches sized for a few windows rather than a browser's tabs. The disk cache stays, so the
  // card images fetched from the network are not fetched again at every start.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  register_asset_scheme(web_context_, context_, answer_slots_);
  watch_page_downloads(*this, web_context_);
  // navigator.languages and Accept-Language follow the user's locale; the pages also get the whole list
  // through their bridge, since WebKit shows them only its first entry.
  languages_ = platform::preferred_languages([this](const char* name) { return env(name); });
  if (!languages_.empty()) {
    std::vector<const gchar*> list;
    for (const std::string& l : languages_) list.push_back(l.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(web_context_, list.data());
  }
  if (automation_) allow_automation();


  loop_entered_ = true;
  g_main_loop_run(loop_);
  g_source_remove(term_source);
  g_source_remove(int_source);

  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    loop_ended_ = true;
  }
  // Unrun tasks go now: threads waiting on them get kLoopEnded.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    dropped.swap(queue_);
  }
  dropped.clear();
  shut_down_windows();
  tray_.reset();
  if (page_plugins_) page_plugins_->shut_down();
  if (loop_error_) {
    release_single_instance();
    std::rethrow_exception(loop_error_);
  }
  if (restart_args_) exec_restart();  // returns only when the new program could not be started
  release_single_instance();
  return exit_code_.load();
}

// Lets a WebDriver server attach: only a launch with the automation switch gets here, and each session it
// starts drives the view of "main" (the window the program made itself) rather than a new one.
void GtkApp::allow_automation() {
  webkit_web_context_set_automation_allowed(web_context_, TRUE);
  auto on_session = +[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* app = static_cast<GtkApp*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app->context_.product_name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    auto on_create_view = +[](WebKitAutomationSession*, gpointer app_ptr) -> WebKitWebView* {
      auto* owner = static_cast<GtkApp*>(app_ptr);
      std::shared_ptr<GtkWindowHandle> main;
      {
        std::lock_guard<std::mutex> lock(owner->windows_mutex_);
        auto it = owner->windows_.find(kAutomationWindow);
        if (it != owner->windows_.end()) main = it->second;
      }
      return main ? main->web_view() : nullptr;
    };
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_view), app);
  };
  g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_session), this);
}

void GtkApp::release_single_instance() { single_instance_.reset(); }

void GtkApp::restart(std::vector<std::string> args) {
  restart_args_ = std::move(args);
  exit(0);
}

void GtkApp::exec_restart() {
  // The single-instance socket goes first: else the new process would hand its launch to this one.
  release_single_instance();
  std::vector<std::string> argv_text = {executable_.string()};
  argv_text.insert(argv_text.end(), restart_args_->begin(), restart_args_->end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Descriptors of this run (display, web processes, files) are not handed to the new one.
  (void)close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // The new run remembers the umask it starts with as the user's, then adopts the private one itself.
  ::umask(static_cast<mode_t>(user_umask()));
  std::fflush(nullptr);
  execv(argv_text.front().c_str(), argv.data());
  const int error = errno;
  ::umask(kPrivateUmask);
  diag("[process] cannot restart " + argv_text.front() + ": " + std::strerror(error));
  exit_code_ = 1;
}

void GtkApp::start_setup() {
  for (const WindowConfig& config : context_.windows) {
    Result<WindowPtr> created = create_window(config);
    if (!created) panic("Failed to setup app: " + created.error());
  }
  if (builder_.setup) {
    Result<void> setup = builder_.setup(*this);
    if (!setup) panic("Failed to setup app: " + setup.error());
  }
}

void GtkApp::shut_down_windows() {
  if (window_state_) window_state_->save();
  shutting_down_ = true;
  std::vector<std::shared_ptr<GtkWindowHandle>> all;
  {
    std::lock_guard<std::mutex> lock(windows_mutex_);
    for (auto& [label, w] : windows_) all.push_back(w);
  }
  for (auto& w : all) {
    if (GtkWindow* gw = w->gtk_window()) gtk_widget_destroy(GTK_WIDGET(gw));
  }
  // Let WebKit finish tearing the views down (bounded: a source that is always ready must not hang the exit).
  for (int i = 0; i < kShutdownIterations && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// --- Windows ---

Result<WindowPtr> GtkApp::create_window(const WindowConfig& config) {
  return call<WindowPtr>([this, config] { return create_window_on_loop(config); });
}

Result<WindowPtr> GtkApp::create_window_on_loop(const WindowConfig& config) {
  auto handle = std::make_shared<GtkWindowHandle>(*this, config);
  {
    std::lock_guard<std::mutex> lock(windows_mutex_);
    if (windows_.count(config.label) != 0) return make_error("a window labelled " + config.label + " already exists");
    windows_[config.label] = handle;
  }
  handle->build();
  if (window_state_ && window_state_->keeps(config.label)) window_state_->adopt(*handle);
  return WindowPtr(handle);
}

WindowPtr GtkApp::get_window(const std::string& label) {
  std::lock_guard<std::mutex> lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<WindowPtr> GtkApp::windows() {
  std::lock_guard<std::mutex> lock(windows_mutex_);
  std::vector<WindowPtr> out;
  for (auto& [label, w] : windows_) out.push_back(w);
  return out;
}

std::shared_ptr<GtkWindowHandle> GtkApp::window_of_view(WebKitWebView* view) {
  std::lock_guard<std::mutex> lock(windows_mutex_);
  for (const auto& [label, window] : windows_) {
    if (window->web_view() == view) return window;
  }
  return nullptr;
}

WebKitWebView* GtkApp::process_partner(const WindowConfig& config) {
  if (!config.browser_args) return nullptr;
  std::lock_guard<std::mutex> lock(windows_mutex_);
  WebKitWebView* found = nullptr;
  for (const auto& [label, window] : windows_) {
    if (label == config.label || window->web_view() == nullptr || window->browser_args() != config.browser_args) continue;
    if (label == kMainWindowLabel) return window->web_view();
    if (found == nullptr) found = window->web_view();
  }
  return found;
}

void GtkApp::forget_window(const std::string& label) {
  std::lock_guard<std::mutex> lock(windows_mutex_);
  windows_.erase(label);
}

void GtkApp::window_going(GtkWindowHandle& window) {
  if (window_state_) window_state_->release(window);
}

void GtkApp::deliver_window_event(GtkWindowHandle& window, WindowEvent& event) {
  if (shutting_down_ || !builder_.window_event_handler) return;
  builder_.window_event_handler(*this, window, event);
}

// --- Monitors ---

Result<std::vector<Monitor>> GtkApp::available_monitors() {
  return call<std::vector<Monitor>>([]() -> Result<std::vector<Monitor>> { return all_monitors(gdk_display_get_default()); });
}

Result<std::optional<Monitor>> GtkApp::primary_monitor() {
  return call<std::optional<Monitor>>(
      []() -> Result<std::optional<Monitor>> { return primary(gdk_display_get_default()); });
}

// --- Events and commands ---

Result<void> GtkApp::emit(const std::string& event, const std::string& payload_json) {
  if (!valid_json(payload_json)) return make_error("event payload is not JSON");
  // Always through the loop's queue, also on the loop thread: events then reach the pages in the order
  // they were emitted, whichever thread sent them (a status queued by the tracker thread never arrives
  // after a newer one sent by a command).
  return post([this, event, payload_json] { dispatch_to_pages(nullptr, event, payload_json); });
}

Result<void> GtkApp::emit_to(const std::string& label, const std::string& event, const std::string& payload_json) {
  if (!valid_json(payload_json)) return make_error("event payload is not JSON");
  return post([this, label, event, payload_json] { dispatch_to_pages(&label, event, payload_json); });
}

void GtkApp::dispatch_to_pages(const std::string* label, const std::string& event, const std::string& payload) {
  for (const WindowPtr& w : windows()) {
    if (label != nullptr && w->label() != *label) continue;
    static_cast<GtkWindowHandle&>(*w).dispatch_event(event, payload);
  }
}

void GtkApp::handle_command(const std::string& label, const std::string& name, nlohmann::json args,
                            std::function<void(Result<std::string>)> reply) {
  // Queued behind everything before it, so calls run one at a time in arrival order, outside WebKit's
  // message dispatch.
  Result<void> posted = post([this, label, name, args = std::move(args), reply] {
    CommandCall call_info{label, name, args};
    std::optional<Result<std::string>> answer;
    if (builder_.command_handler) answer = builder_.command_handler(*this, call_info);
    if (!answer) {
      reply(make_error(command_not_found(name)));
      return;
    }
    reply(std::move(*answer));
  });
  if (!posted) reply(make_error(posted.error()));
}

// --- Tray ---

Result<void> GtkApp::create_tray(TrayConfig config) {
  auto shared = std::make_shared<TrayConfig>(std::move(config));
  return call<void>([this, shared]() -> Result<void> {
    if (tray_) return make_error("the tray icon already exists");
    std::filesystem::path icon_dir;
    if (auto runtime = env_dir("XDG_RUNTIME_DIR")) {
      icon_dir = *runtime / context_.identifier;
    } else if (Result<std::filesystem::path> data = app_data_dir()) {
      icon_dir = data.value() / "tray";
    } else {
      icon_dir = std::filesystem::temp_directory_path() / context_.identifier;
    }
    // AppIndicator needs a tray host on the session bus; without one the icon is simply not shown.
    if (!env("DBUS_SESSION_BUS_ADDRESS") && !(env_dir("XDG_RUNTIME_DIR") &&
                                              std::filesystem::exists(*env_dir("XDG_RUNTIME_DIR") / "bus"))) {
      diag("[tray] no session bus: the tray icon will not be visible");
    }
    tray_ = std::make_unique<TrayIndicator>(*this, std::move(*shared), icon_dir);
    return ok();
  });
}

Result<void> GtkApp::relabel_tray(TrayLabels labels) {
  auto shared = std::make_shared<TrayLabels>(std::move(labels));
  return call<void>([this, shared]() -> Result<void> {
    if (!tray_) return make_error("no tray icon");
    return tray_->relabel(*shared);
  });
}

// --- Plugins ---

Result<void> GtkApp::add_plugin(PluginSpec spec) {
  auto shared = std::make_shared<PluginSpec>(std::move(spec));
  return call<void>([this, shared] { return add_plugin_on_loop(std::move(*shared)); });
}

Result<void> GtkApp::add_plugin_on_loop(PluginSpec spec) {
  plugins_.push_back(plugin_name(spec));
  if (page_plugins_) page_plugins_->added(spec);
  if (auto* state = std::get_if<WindowStatePlugin>(&spec)) {
    if (window_state_) return make_error("the window-state plugin was already added");
    Result<std::filesystem::path> data = app_data_dir();
    if (!data) {
      // Without a data folder the windows simply keep their configured state.
      diag("[window-state] " + data.error() + ": window state is not stored");
      return ok();
    }
    window_state_ = std::make_unique<WindowStateKeeper>(data.value() / kWindowStateFile, *state);
    for (const std::string& label : state->adopt) {
      std::shared_ptr<GtkWindowHandle> w;
      {
        std::lock_guard<std::mutex> lock(windows_mutex_);
        auto it = windows_.find(label);
        if (it != windows_.end()) w = it->second;
      }
      if (w) window_state_->adopt(*w);
    }
    return ok();
  }
  if (auto* links = std::get_if<DeepLinkPlugin>(&spec)) {
    // The desktop opens links of these schemes with this program (the running one gets them through
    // the single-instance road). Without it links still work from a terminal. An installed copy's menu
    // entry already handles them for every user, so nothing is written into the user's folders then.
    const bool installed = plugins::is_installed_program(executable_, context_.identifier);
    for (const std::string& scheme : installed ? std::vector<std::string>{} : links->schemes) {
      Result<void> registered =
          register_scheme_handler(context_.identifier, context_.product_name, executable_, scheme);
      if (!registered) diag("[deep-link] " + registered.error());
    }
    // Links that started this launch ("<scheme>:..." arguments, the scheme in any case) are opened once
    // the setup has returned, in normalised form: the scheme in lower case.
    std::vector<std::string> urls = plugins::launch_links(args_, links->schemes);
    if (!urls.empty() && links->on_open_urls) {
      auto listener = links->on_open_urls;
      return post([this, listener, urls] { listener(*this, urls); });
    }
    return ok();
  }
  // Single instance is claimed in run; the opener works through open_url and reveal_path; the updater,
  // HTTP client, store, process and autostart plugins serve pages through commands of their own.
  return ok();
}

Result<void> GtkApp::open_url(const std::string& url) { return open_external_url(url); }

Result<void> GtkApp::reveal_path(const std::filesystem::path& path) { return reveal_in_file_manager(path); }

// --- Environment ---

Result<std::filesystem::path> GtkApp::app_data_dir() {
  Result<std::filesystem::path> base = xdg_home("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return base.value() / context_.identifier;
}

Result<std::filesystem::path> GtkApp::download_dir() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir != nullptr && dir[0] == '/') return std::filesystem::path(dir);
  if (auto home = env_dir("HOME")) return *home / "Downloads";
  return make_error("no Downloads folder");
}

std::optional<std::string> GtkApp::env(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// --- Program threads ---

namespace {

struct ThreadStart {
  std::function<void()> body;
  std::string name;
};

void* thread_main(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  if (!start->name.empty()) {
    pthread_setname_np(pthread_self(), start->name.substr(0, kMaxThreadNameBytes).c_str());
  }
  try {
    start->body();
  } catch (const ThreadCancelled&) {
  } catch (const Panic& p) {
    diag(std::string("thread '") + start->name + "' panicked: " + p.what());
  } catch (const std::exception& e) {
    diag(std::string("thread '") + start->name + "' failed: " + e.what());
  } catch (...) {
    diag(std::string("thread '") + start->name + "' failed");
  }
  return nullptr;
}

}  // namespace

Result<void> GtkApp::spawn(std::function<void()> body, ThreadOptions options) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (options.stack_size > 0 && pthread_attr_setstacksize(&attr, options.stack_size) != 0) {
    pthread_attr_destroy(&attr);
    return make_error("invalid thread stack size");
  }
  auto* start = new ThreadStart{std::move(body), options.name};
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, &thread_main, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    return make_error("cannot start thread");
  }
  return ok();
}

std::shared_ptr<void> GtkApp::state_slot(const char* type_key) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  auto it = state_.find(type_key);
  return it == state_.end() ? nullptr : it->second;
}

void GtkApp::set_state_slot(const char* type_key, std::shared_ptr<void> value) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  state_[type_key] = std::move(value);
}

}  // namespace platform::gtk
