#pragma once
// Handing things to the desktop: links to the default handler, files to the file manager, the login
// autostart entry and the handler of the program's own URL scheme.

#include <filesystem>
#include <optional>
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
// Writes the entry: it starts `executable` with exactly `args` at login. Replaces an existing entry, which
// keeps its mode; a new one gets the mode of the user's umask (0644 for the usual 022), as their exports do.
Result<void> enable_autostart(const std::string& identifier, const std::string& name,
                              const std::filesystem::path& executable, const std::vector<std::string>& args);
// Removes the entry; succeeds when there is none.
Result<void> disable_autostart(const std::string& identifier);
// Whether the program starts at login: the entry exists, its Exec starts `executable` (the same file),
// and it is not switched off (Hidden=true, X-GNOME-Autostart-enabled=false). An entry that does not
// read as a desktop entry counts as off.
Result<bool> autostart_enabled(const std::string& identifier, const std::filesystem::path& executable);

// The program's own link handler entry, "$XDG_DATA_HOME/applications/<identifier>.url-handler.desktop".
Result<std::filesystem::path> scheme_handler_entry_path(const std::string& identifier);
// Writes (or refreshes) that entry: hidden from menus, it opens links of `scheme` with `executable`; its
// modes are those of the autostart entry. Then makes it the default handler of the scheme in the user's
// mimeapps.list, unless another installed application handles the scheme already (the user's choice
// stays) or the list names this entry already (the user's file is not rewritten at every start). The list
// keeps its mode; a new one gets the mode of the user's umask.
Result<void> register_scheme_handler(const std::string& identifier, const std::string& name,
                                     const std::filesystem::path& executable, const std::string& scheme);

// The argument list a desktop entry's Exec value starts (field codes dropped, "%%" read as "%"), as
// the desktop reads it; none when the text does not parse.
std::optional<std::vector<std::string>> exec_arguments(const std::string& exec);

}  // namespace platform::gtk
