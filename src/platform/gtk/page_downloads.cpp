/*
 * Saves the files that the program's own pages download, and refuses other downloads. Each
 * download that starts is checked against the address of its page; an accepted one gets a state
 * object that its later signals share. The web view writes to a hidden partial file in the export
 * folder, and only a finished file is moved to a visible name. Failures are collected on the way
 * and reported at the end, so the page hears of the result from one place.
 */
#include "platform/gtk/page_downloads.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include "platform/diagnostics.h"
#include "platform/export_folder.h"
#include "platform/file_modes.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/page_bridge.h"

namespace platform::gtk {

namespace {

// Leaves room for what is added to the name. The partial file adds a dot, a dot, 16 hex digits and
// ".part", so 200 bytes become 223, under the usual limit of 255 for a file name.
constexpr std::size_t kMaxNameBytes = 200;
constexpr int kMaxNumberedNames = 9999;
constexpr const char* kSaveFailed = "Could not save PNG";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string system_error(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

// Flushes a file (or a folder) to the disk; a download that reports "saved" survives a power cut.
void sync_path(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Renames without replacing: the kernel's no-replace rename, else a hard link and an unlink on file
// systems without it. Answers 0, or the errno of the failure (EEXIST when `to` is taken).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Checking and renaming are one step in the kernel, so a file that appears at the last moment is
  // not replaced.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  // These three codes mean that the kernel or the file system lacks the no-replace rename. Any
  // other code, EEXIST among them, is a real answer and goes to the caller.
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return error;
  // A hard link also fails with EEXIST when the name is taken, so the fallback keeps the same
  // promise.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

std::string hex_suffix() {
  std::random_device random;
  // Two 32-bit numbers of eight hex digits each, and the closing zero byte.
  char out[17];
  std::snprintf(out, sizeof out, "%08x%08x", random(), random());
  return out;
}

// One download's state, kept on the download object.
struct Saving {
  GtkApp* app = nullptr;
  std::string name;              // the page's file name, as asked
  std::filesystem::path folder;  // where it goes
  std::filesystem::path temp;    // what the web view writes to, in the same folder
  std::string error;             // set by "failed"
  bool failed = false;
};

// Sends the result to the window that started the download. If its view or window is gone by then,
// the result is dropped and the saved file stays.
void tell_page(GtkApp& app, WebKitDownload* download, const nlohmann::json& payload) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  std::shared_ptr<GtkWindowHandle> window = view != nullptr ? app.window_of_view(view) : nullptr;
  if (window) window->dispatch_event(kDownloadEvent, payload.dump());
}

// Picks the partial file's path once the suggested name is known. The final name is chosen only
// after the download has finished, since another file may take it meanwhile.
gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  saving->app->guarded([&] {
    saving->name = safe_file_name(suggested != nullptr ? suggested : "");
    // The tracker's exports go to the same folder.
    Result<std::filesystem::path> folder = prepare_export_folder(*saving->app);
    if (!folder) {
      // The error is stored before the cancel, because cancelling raises "failed", and that
      // handler keeps a text that is already there.
      saving->failed = true;
      saving->error = folder.error();
      webkit_download_cancel(download);
      return;
    }
    saving->folder = *folder;
    // For "card.png" this is ".card.png.", 16 hex digits and ".part". It lies in the target folder
    // so that the later move is a rename within one file system.
    saving->temp = *folder / ("." + saving->name + "." + hex_suffix() + ".part");
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, saving->temp.c_str());
  });
  return TRUE;
}

// Only records the failure. WebKit raises "finished" after "failed" too, and the cleanup and the
// page's answer happen there.
void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  saving->failed = true;
  if (saving->error.empty()) saving->error = error != nullptr && error->message != nullptr ? error->message : "";
}

// Runs for good and failed downloads alike: moves the file to its final name or removes it, then
// tells the page.
void on_finished(WebKitDownload* download, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  saving->app->guarded([&] {
    nlohmann::json payload = {{"name", saving->name}};
    if (!saving->failed && !saving->temp.empty()) {
      // The engine wrote it with the program's private umask; a saved image is the user's file.
      give_user_file_mode(saving->temp);
      sync_path(saving->temp, O_RDONLY);
      Result<std::filesystem::path> moved = move_to_free_name(saving->temp, saving->folder, saving->name);
      if (moved) {
        // The new name is an entry in the folder, which syncing the file alone does not put on the
        // disk.
        sync_path(saving->folder, O_RDONLY | O_DIRECTORY);
        payload["ok"] = true;
        payload["file"] = moved->string();
      } else {
        saving->failed = true;
        saving->error = moved.error();
      }
    }
    // A separate test, not an else: a move that failed just above sets the flag and needs the same
    // cleanup.
    if (saving->failed) {
      // Nothing half written is left behind: the partial file never had the page's name.
      if (!saving->temp.empty()) ::unlink(saving->temp.c_str());
      payload["ok"] = false;
      payload["error"] = saving->error.empty() ? std::string(kSaveFailed) : std::string(kSaveFailed) + ": " + saving->error;
      diag("[download] " + saving->name + ": " + payload["error"].get<std::string>());
    }
    tell_page(*saving->app, download, payload);
  });
}

// Decides whether a download may go on. A refused one is cancelled before any handler is
// connected, so its page gets no event.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  app->guarded([&] {
    WebKitWebView* view = webkit_download_get_web_view(download);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    const char* page = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
    bool own = view != nullptr && app->window_of_view(view) != nullptr && uri != nullptr && page != nullptr &&
               is_own_page_download(page, uri);
    if (!own) {
      // Cut to 80 characters, since a data: address carries the whole file in its text.
      diag(std::string("[download] refused ") + (uri != nullptr ? std::string(uri).substr(0, 80) : std::string("(none)")));
      webkit_download_cancel(download);
      return;
    }
    auto* saving = new Saving();
    saving->app = app;
    // The download object owns the state and frees it at its own end, so the pointer given to the
    // three handlers stays valid as long as they can run.
    g_object_set_data_full(G_OBJECT(download), "mlg-saving", saving, [](gpointer p) { delete static_cast<Saving*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), saving);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), saving);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), saving);
  });
}

}  // namespace

bool is_own_page_download(std::string_view page_uri, std::string_view uri) {
  const std::string origin = std::string(kAppOrigin);
  if (starts_with(uri, "blob:")) {
    std::string_view inner = uri.substr(5);
    return starts_with(inner, origin + "/") && starts_with(page_uri, origin + "/");
  }
  if (starts_with(uri, "data:")) return starts_with(page_uri, origin + "/");
  return false;
}

std::string safe_file_name(std::string_view suggested) {
  std::size_t slash = suggested.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
  std::string name;
  for (char c : last) {
    // Plain char may be signed; bytes of UTF-8 characters would then be negative and be dropped as
    // control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) continue;
    name += c;
  }
  // Turns "../.card.png" into "card.png", and names such as ".." into nothing, which ends as
  // "download".
  std::size_t start = name.find_first_not_of(". ");
  name = start == std::string::npos ? std::string() : name.substr(start);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > kMaxNameBytes) {
    // The byte at the cut is the first one dropped. If a three-byte character fills bytes 199 to
    // 201, byte 200 is a continuation byte, so the cut moves back to 199 and the whole character
    // goes.
    std::size_t cut = kMaxNameBytes;
    // Never in the middle of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name.empty() ? "download" : name;
}

// The number goes before the last dot: "card.png" with 2 gives "card (2).png", and "a.tar.gz"
// gives "a.tar (2).gz". A name without a dot, or with its only dot in front, gets the number at
// its end.
std::string numbered_name(const std::string& name, int n) {
  if (n <= 1) return name;
  std::size_t dot = name.find_last_of('.');
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  return stem + " (" + std::to_string(n) + ")" + ext;
}

Result<std::filesystem::path> move_to_free_name(const std::filesystem::path& from, const std::filesystem::path& folder,
                                                const std::string& name) {
  // Each name is tried by the rename itself, not looked up first, so nothing can take it between
  // check and move. Only a taken name leads to the next number; another error would meet every
  // name and ends the loop.
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    std::filesystem::path to = folder / numbered_name(name, n);
    int error = rename_no_replace(from, to);
    if (error == 0) return to;
    if (error != EEXIST) return make_error(system_error(("move to " + to.string()).c_str(), error));
  }
  return make_error("no free name for " + name + " in " + folder.string());
}

void watch_page_downloads(GtkApp& app, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &app);
}

}  // namespace platform::gtk
