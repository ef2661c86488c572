#pragma once
// The companion windows' small setting files, kept directly in the application data directory: on/off
// switches ("1" or "0"), the overlay's window mode, and the geometry records. Nothing here reports an
// error: a file that cannot be read gives the default, a write that fails is ignored (the switch in
// memory has already changed).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.h"

namespace companion {

// `name` in the application data directory; none when the framework cannot resolve that directory.
std::optional<std::filesystem::path> data_file(platform::App& app, std::string_view name);

// The whole file as text; none when it is missing, unreadable or not valid UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// A switch file's text: "0", or "false" in any case, is off (after trimming white space); anything
// else, the empty text too, is on.
bool switch_text_is_on(std::string_view text);

// A window-mode file's text: "1", or "true" or "companion" in any case (after trimming), is companion
// mode; anything else is overlay mode.
bool mode_text_is_companion(std::string_view text);

// The switch stored at `path`: on when there is no path or no readable file.
bool read_switch(const std::optional<std::filesystem::path>& path);

// Replaces the file's content with `text` (no line end), creating the directory first; failures ignored.
void write_setting(const std::optional<std::filesystem::path>& path, std::string_view text);

// Stores a switch as "1" or "0".
void write_switch(const std::optional<std::filesystem::path>& path, bool on);

}  // namespace companion
