#include "platform/gtk/desktop_open.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>

namespace platform::gtk {
namespace {

constexpr int kFileManagerTimeoutMs = 3000;
constexpr const char* kOpenableSchemes[] = {"http", "https", "mailto", "tel"};

Result<void> launch(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string why = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return make_error("cannot open " + uri + ": " + why);
  }
  return ok();
}

// A desktop-entry Exec argument: quoted, with the characters the format reserves escaped.
std::string exec_argument(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
    if (c == '%') out.push_back('%');
    out.push_back(c);
  }
  return out + "\"";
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

Result<void> enable_autostart(const std::string& identifier, const std::string& name,
                              const std::filesystem::path& executable, const std::vector<std::string>& args) {
  Result<std::filesystem::path> entry = autostart_entry_path(identifier);
  if (!entry) return make_error(entry.error());
  std::string exec = exec_argument(executable.string());
  for (const std::string& a : args) exec += " " + exec_argument(a);
  std::string text = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                     "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  std::error_code ec;
  std::filesystem::create_directories(entry.value().parent_path(), ec);
  std::filesystem::path tmp = entry.value();
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return make_error("cannot write " + tmp.string());
  }
  std::filesystem::rename(tmp, entry.value(), ec);
  if (ec) return make_error("cannot write " + entry.value().string() + ": " + ec.message());
  return ok();
}

Result<void> disable_autostart(const std::string& identifier) {
  Result<std::filesystem::path> entry = autostart_entry_path(identifier);
  if (!entry) return make_error(entry.error());
  std::error_code ec;
  std::filesystem::remove(entry.value(), ec);
  if (ec) return make_error("cannot remove " + entry.value().string() + ": " + ec.message());
  return ok();
}

Result<bool> autostart_enabled(const std::string& identifier) {
  Result<std::filesystem::path> entry = autostart_entry_path(identifier);
  if (!entry) return make_error(entry.error());
  std::error_code ec;
  return std::filesystem::exists(entry.value(), ec);
}

}  // namespace platform::gtk
