#include "platform/gtk/window_state.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/diagnostics.h"
#include "platform/gtk/gtk_window.h"

namespace platform::gtk {
namespace {

using namespace window_state;

nlohmann::json read_records(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return nlohmann::json::object();
  std::stringstream ss;
  ss << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

// An integer of the record, kept inside the 16-bit range in which X carries window coordinates and
// sizes: a stored value outside it would wrap instead of staying off-screen or large.
int int_field(const nlohmann::json& r, const char* key, bool& ok) {
  auto it = r.find(key);
  if (it == r.end() || !it->is_number_integer()) {
    ok = false;
    return 0;
  }
  constexpr int64_t kXMin = -32768;
  constexpr int64_t kXMax = 32767;
  int64_t value = it->is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), kXMax))
                                           : it->get<int64_t>();
  return static_cast<int>(std::clamp(value, kXMin, kXMax));
}

// True when the point lies on one of the display's monitors, so a restored window cannot land off-screen.
bool on_some_monitor(GtkWindow* window, int x, int y) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height) return true;
  }
  return false;
}

}  // namespace

WindowStateKeeper::WindowStateKeeper(std::filesystem::path file, WindowStatePlugin settings)
    : file_(std::move(file)), settings_(std::move(settings)), records_(read_records(file_)) {}

bool WindowStateKeeper::keeps(const std::string& label) const {
  return std::find(settings_.denylist.begin(), settings_.denylist.end(), label) == settings_.denylist.end();
}

void WindowStateKeeper::adopt(GtkWindowHandle& window) {
  if (!keeps(window.label())) return;
  windows_[window.label()] = &window;
  GtkWindow* w = window.gtk_window();
  auto it = records_.find(window.label());
  if (w == nullptr || it == records_.end() || !it->is_object()) return;
  const nlohmann::json& r = *it;
  const uint32_t flags = settings_.flags;
  bool ok = true;
  if (flags & kDecorations) {
    auto d = r.find("decorated");
    if (d != r.end() && d->is_boolean()) window.set_decorated(d->get<bool>());
  }
  if (flags & kSize) {
    ok = true;
    int width = int_field(r, "width", ok);
    int height = int_field(r, "height", ok);
    if (ok && width > 0 && height > 0) gtk_window_resize(w, width, height);
  }
  if (flags & kPosition) {
    ok = true;
    int x = int_field(r, "x", ok);
    int y = int_field(r, "y", ok);
    if (ok && on_some_monitor(w, x, y)) gtk_window_move(w, x, y);
  }
  if (flags & kMaximized) {
    auto m = r.find("maximized");
    if (m != r.end() && m->is_boolean() && m->get<bool>()) window.maximize(true);
  }
}

void WindowStateKeeper::capture(GtkWindowHandle& window) {
  auto in_care = windows_.find(window.label());
  if (in_care == windows_.end() || in_care->second != &window) return;
  GtkWindow* w = window.gtk_window();
  // A run that stayed in the tray keeps what the last shown run left, not the unshown window's
  // defaults.
  if (w == nullptr || !window.mapped_once()) return;
  nlohmann::json& r = records_[window.label()];
  if (!r.is_object()) r = nlohmann::json::object();
  bool maximized = window.is_maximized_now();
  // A maximised window keeps the size and place it had before, so that un-maximising restores them.
  if (!maximized) {
    int width = 0;
    int height = 0;
    gtk_window_get_size(w, &width, &height);
    int x = 0;
    int y = 0;
    gtk_window_get_position(w, &x, &y);
    r["width"] = width;
    r["height"] = height;
    r["x"] = x;
    r["y"] = y;
  }
  r["maximized"] = maximized;
  r["decorated"] = window.decorated();
}

void WindowStateKeeper::release(GtkWindowHandle& window) {
  capture(window);
  auto it = windows_.find(window.label());
  if (it != windows_.end() && it->second == &window) windows_.erase(it);
}

void WindowStateKeeper::save() {
  for (auto& [label, window] : windows_) capture(*window);
  windows_.clear();
  (void)create_private_dirs(file_.parent_path());
  if (!write_file_atomic(file_, records_.dump(2) + "\n")) diag("[window-state] cannot write " + file_.string());
}

}  // namespace platform::gtk
