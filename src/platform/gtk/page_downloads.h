#pragma once
// The pages' own downloads (a share card's "Save PNG"): saved into the exports' folder without a dialog,
// never over a file that is already there, and answered to the page that asked with the event
// "mlg://download" ({name, ok, file} or {name, ok, error}), so a page says "Saved" only once the file
// is written. Any other download is cancelled. Internal to the backend.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::gtk {

class GtkApp;

inline constexpr const char* kDownloadEvent = "mlg://download";

// Whether `uri`, downloaded by a view showing `page_uri`, is one of the program's own files: a blob:
// address made by a page of the application's scheme, or a data: address from such a page.
bool is_own_page_download(std::string_view page_uri, std::string_view uri);

// The name a suggested file name is saved under: its last path part, without control characters or
// leading dots, at most 200 bytes; "download" when nothing is left.
std::string safe_file_name(std::string_view suggested);

// The n-th name tried for `name`: `name` itself for 1, then "stem (2).ext", "stem (3).ext", ...
std::string numbered_name(const std::string& name, int n);

// Moves the finished file `from` into `folder` under `name`, or under the first numbered name that is
// free; a file that is there is never replaced. `from` must lie on the folder's file system. Answers
// the path written; on failure `from` is left for the caller to remove.
Result<std::filesystem::path> move_to_free_name(const std::filesystem::path& from, const std::filesystem::path& folder,
                                                const std::string& name);

// Takes over every download of `context`; `app` must outlive it. Loop thread.
void watch_page_downloads(GtkApp& app, WebKitWebContext* context);

}  // namespace platform::gtk
