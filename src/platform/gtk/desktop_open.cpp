#include "platform/gtk/desktop_open.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "platform/file_modes.h"
#include "platform/plugins/desktop_entry.h"
#include "platform/user_folders.h"

namespace platform::gtk {
namespace {

constexpr int kFileManagerTimeoutMs = 3000;
constexpr const char* kOpenableSchemes[] = {"http", "https", "mailto", "tel"};
constexpr const char* kHandlerSuffix = ".url-handler.desktop";

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs in the started program's process before it executes: it gets the user's umask, not this
// program's private one, so what the user saves with it (a browser's downloads) has the usual modes.
void take_user_umask(gpointer mask) { ::umask(static_cast<mode_t>(GPOINTER_TO_UINT(mask))); }

// The program that opens `uri`, found as GIO's default launch finds it: the scheme's handler, else the
// handler of the file's type.
GAppInfo* default_handler(const std::string& uri, GError** error) {
  char* scheme = g_uri_parse_scheme(uri.c_str());
  GAppInfo* handler = scheme != nullptr && scheme[0] != '\0' ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr;
  g_free(scheme);
  if (handler != nullptr) return handler;
  GFile* file = g_file_new_for_uri(uri.c_str());
  handler = g_file_query_default_handler(file, nullptr, error);
  g_object_unref(file);
  return handler;
}

Result<void> launch(const std::string& uri) {
  GError* error = nullptr;
  GAppInfo* handler = default_handler(uri, &error);
  bool launched = false;
  if (handler != nullptr) {
    GList uris = {const_cast<char*>(uri.c_str()), nullptr, nullptr};
    launched = G_IS_DESKTOP_APP_INFO(handler)
                   ? g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(handler), &uris, nullptr,
                                                               G_SPAWN_SEARCH_PATH, take_user_umask,
                                                               GUINT_TO_POINTER(user_umask()), nullptr, nullptr,
                                                               &error)
                   : g_app_info_launch_uris(handler, &uris, nullptr, &error);
    g_object_unref(handler);
  }
  if (!launched) {
    std::string why = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return make_error("cannot open " + uri + ": " + why);
  }
  return ok();
}

}  // namespace

Result<void> open_external_url(const std::string& url) {
  char* scheme = g_uri_parse_scheme(url.c_str());
  std::string s = scheme != nullptr ? scheme : "";
  g_free(scheme);
  for (char& c : s) c = static_cast<char>(g_ascii_tolower(c));
  for (const char* allowed : kOpenableSchemes) {
    if (s == allowed) return launch(url);
  }
  return make_error("not allowed to open " + url);
}

Result<void> reveal_in_file_manager(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  char* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
  if (uri == nullptr) return make_error("cannot reveal " + path.string());
  std::string file_uri = uri;
  g_free(uri);

  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus != nullptr) {
    const gchar* items[] = {file_uri.c_str(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs,
        nullptr, nullptr);
    g_object_unref(bus);
    if (reply != nullptr) {
      g_variant_unref(reply);
      return ok();
    }
  }
  char* parent = g_filename_to_uri(absolute.parent_path().c_str(), nullptr, nullptr);
  if (parent == nullptr) return make_error("cannot reveal " + path.string());
  std::string parent_uri = parent;
  g_free(parent);
  return launch(parent_uri);
}

Result<std::filesystem::path> autostart_entry_path(const std::string& identifier) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return make_error("no configuration folder for the autostart entry");
  }
  return base / "autostart" / (identifier + ".desktop");
}

namespace {

// Writes `text` to `path` through a temporary file, making the folder first. The entry and its folder
// are the desktop's (other programs put their entries there too), so they get the user's usual modes,
// as the user's exports do: an entry there now keeps its mode, a new one gets the user's umask's.
Result<void> write_entry(const std::filesystem::path& path, const std::string& text) {
  if (Result<void> made = create_user_dirs(path.parent_path()); !made) {
    return make_error("cannot make " + path.parent_path().string() + ": " + made.error());
  }
  Result<void> written = write_file_atomic(path, text, ReplaceOptions::user_file(path));
  if (!written) return make_error("cannot write " + path.string() + ": " + written.error());
  return ok();
}

// The user's own list of default applications, where GIO records a default that is set.
std::filesystem::path user_mimeapps_list() { return std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list"; }

// Whether the user's list names `desktop_id` first among the defaults for `mime` already.
bool listed_as_default(const std::filesystem::path& list, const std::string& mime, const std::string& desktop_id) {
  GKeyFile* file = g_key_file_new();
  bool listed = false;
  if (g_key_file_load_from_file(file, list.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar** ids = g_key_file_get_string_list(file, "Default Applications", mime.c_str(), nullptr, nullptr);
    listed = ids != nullptr && ids[0] != nullptr && desktop_id == ids[0];
    g_strfreev(ids);
  }
  g_key_file_free(file);
  return listed;
}

// Whether `a` and `b` name the same file (symbolic links followed); equal texts when either is missing.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  bool same = std::filesystem::equivalent(a, b, ec);
  if (!ec) return same;
  return a == b;
}

}  // namespace

std::optional<std::vector<std::string>> exec_arguments(const std::string& exec) {
  // Field codes go first ("%%" is a literal "%"), then the command line is split by the quoting rules,
  // which the desktop shares with the shell for double-quoted arguments.
  std::string line;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] != '%') {
      line.push_back(exec[i]);
      continue;
    }
    if (i + 1 < exec.size() && exec[i + 1] == '%') line.push_back('%');
    ++i;
  }
  gint argc = 0;
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr)) return std::nullopt;
  std::vector<std::string> out(argv, argv + argc);
  g_strfreev(argv);
  return out;
}

Result<void> enable_autostart(const std::string& identifier, const std::string& name,
                              const std::filesystem::path& executable, const std::vector<std::string>& args) {
  Result<std::filesystem::path> entry = autostart_entry_path(identifier);
  if (!entry) return make_error(entry.error());
  return write_entry(entry.value(), plugins::autostart_entry_text(name, executable.string(), args));
}

Result<void> disable_autostart(const std::string& identifier) {
  Result<std::filesystem::path> entry = autostart_entry_path(identifier);
  if (!entry) return make_error(entry.error());
  std::error_code ec;
  std::filesystem::remove(entry.value(), ec);
  if (ec) return make_error("cannot remove " + entry.value().string() + ": " + ec.message());
  return ok();
}

Result<bool> autostart_enabled(const std::string& identifier, const std::filesystem::path& executable) {
  Result<std::filesystem::path> entry = autostart_entry_path(identifier);
  if (!entry) return make_error(entry.error());
  std::error_code ec;
  if (!std::filesystem::exists(entry.value(), ec)) return false;
  GKeyFile* file = g_key_file_new();
  bool enabled = false;
  if (g_key_file_load_from_file(file, entry.value().c_str(), G_KEY_FILE_NONE, nullptr)) {
    const char* group = G_KEY_FILE_DESKTOP_GROUP;
    auto flag = [&](const char* key, bool fallback) {
      GError* error = nullptr;
      gboolean value = g_key_file_get_boolean(file, group, key, &error);
      if (error != nullptr) {
        g_error_free(error);
        return fallback;
      }
      return value != FALSE;
    };
    gchar* exec = g_key_file_get_string(file, group, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    std::optional<std::vector<std::string>> argv =
        exec != nullptr ? exec_arguments(exec) : std::nullopt;
    g_free(exec);
    if (argv) argv = plugins::entry_program_arguments(std::move(*argv));
    enabled = argv && !argv->empty() && same_file(argv->front(), executable) && !flag("Hidden", false) &&
              flag("X-GNOME-Autostart-enabled", true);
  }
  g_key_file_free(file);
  return enabled;
}

Result<std::filesystem::path> scheme_handler_entry_path(const std::string& identifier) {
  std::optional<std::filesystem::path> data = xdg_user_folder("XDG_DATA_HOME", ".local/share");
  if (!data) return make_error("no data folder for the link handler entry");
  return *data / "applications" / (identifier + kHandlerSuffix);
}

Result<void> register_scheme_handler(const std::string& identifier, const std::string& name,
                                     const std::filesystem::path& executable, const std::string& scheme) {
  Result<std::filesystem::path> entry = scheme_handler_entry_path(identifier);
  if (!entry) return make_error(entry.error());
  const std::string text = plugins::scheme_handler_entry_text(name, executable.string(), scheme);
  std::error_code ec;
  bool current = std::filesystem::exists(entry.value(), ec) && read_text(entry.value()) == text;
  if (!current) {
    if (Result<void> written = write_entry(entry.value(), text); !written) return written;
  }

  const std::string desktop_id = identifier + kHandlerSuffix;
  const std::string mime = "x-scheme-handler/" + scheme;
  GAppInfo* existing = g_app_info_get_default_for_type(mime.c_str(), FALSE);
  if (existing != nullptr) {
    const char* id = g_app_info_get_id(existing);
    const char* program = g_app_info_get_executable(existing);
    gchar* found = program != nullptr ? g_find_program_in_path(program) : nullptr;
    bool other = (id == nullptr || desktop_id != id) && found != nullptr;
    g_free(found);
    g_object_unref(existing);
    // Another installed handler is the user's choice. Ours is set again unless the user's list names it
    // already: GIO may only have fallen back to it as the one entry that handles the scheme, which a
    // later one could take over.
    if (other) return ok();
  }
  const std::filesystem::path list = user_mimeapps_list();
  if (listed_as_default(list, mime, desktop_id)) return ok();
  GDesktopAppInfo* ours = g_desktop_app_info_new(desktop_id.c_str());
  if (ours == nullptr) ours = g_desktop_app_info_new_from_filename(entry.value().c_str());
  if (ours == nullptr) return make_error("the link handler entry " + entry.value().string() + " does not load");
  // GIO rewrites the user's list with the process's umask, which is the program's private one: the list
  // gets back the mode it had, or the user's usual mode when GIO is the first to write it.
  const unsigned list_mode = user_file_mode_for(list);
  GError* error = nullptr;
  bool made = g_app_info_set_as_default_for_type(G_APP_INFO(ours), mime.c_str(), &error);
  g_object_unref(ours);
  (void)::chmod(list.c_str(), static_cast<mode_t>(list_mode));
  if (!made) {
    std::string why = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return make_error("cannot make the program the handler of " + scheme + " links: " + why);
  }
  return ok();
}

}  // namespace platform::gtk
