#pragma once
// Handing things to the desktop: links to the default handler, files to the file manager, and the
// login autostart entry.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::gtk {

// Opens `url` with the desktop's default handler. Only "http:", "https:", "mailto:" and "tel:" links are
// opened; anything else (a "file:" URL, a program's own scheme) is refused with an error.
Result<void> open_external_url(const std::string& url);

// Shows `path` selected in the file manager (org.freedesktop.FileManager1.ShowItems on the session bus);
// where no file manager answers, opens the folder that holds it.
Result<void> reveal_in_file_manager(const std::filesystem::path& path);

// The autostart entry "$XDG_CONFIG_HOME/autostart/<identifier>.desktop" (else under ~/.config).
Result<std::filesystem::path> autostart_entry_path(const std::string& identifier);
// Writes the entry: it starts `executable` with `args` at login. Replaces an existing entry.
Result<void> enable_autostart(const std::string& identifier, const std::string& name,
                              const std::filesystem::path& executable, const std::vector<std::string>& args);
// Removes the entry; succeeds when there is none.
Result<void> disable_autostart(const std::string& identifier);
Result<bool> autostart_enabled(const std::string& identifier);

}  // namespace platform::gtk
