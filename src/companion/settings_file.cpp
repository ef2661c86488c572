/*
 * Moves small text settings between memory and the application data directory. Reading problems
 * all collapse into an empty optional, which read_switch turns into its default of on; writing
 * goes through write_setting, which makes the directory and then replaces the file atomically.
 */
#include "companion/settings_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/unicode_text.h"

namespace companion {
std::optional<std::filesystem::path> data_file(platform::App& app, std::string_view name) {
  auto dir = app.app_data_dir();
  if (!dir.ok()) return std::nullopt;
  return dir.value() / std::string(name);
}

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  // A folder (or a device) where the file belongs is no setting; reading one would throw.
  std::error_code ec;
  // The error_code form answers false for a missing file instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::string text;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!platform::is_valid_utf8(text)) return std::nullopt;
  return text;
}

bool switch_text_is_on(std::string_view text) {
  std::string t(platform::trim(text));
  // " False\n" is off after trimming, while "off" and "no" are on, because just two spellings
  // switch off.
  return !(t == "0" || platform::ascii_iequals(t, "false"));
}

bool mode_text_is_companion(std::string_view text) {
  std::string t(platform::trim(text));
  // The default is the opposite of a switch's: empty or unknown text gives false, which is overlay
  // mode.
  return t == "1" || platform::ascii_iequals(t, "true") || platform::ascii_iequals(t, "companion");
}

bool read_switch(const std::optional<std::filesystem::path>& path) {
  if (!path) return true;
  auto text = read_text_file(*path);
  return text ? switch_text_is_on(*text) : true;
}

void write_setting(const std::optional<std::filesystem::path>& path, std::string_view text) {
  if (!path) return;
  // The directory may not exist before the first setting is stored; without it there is nowhere to
  // write, so the attempt ends here.
  if (!platform::create_private_dirs(path->parent_path())) return;
  (void)platform::write_file_atomic(*path, text);
}

void write_switch(const std::optional<std::filesystem::path>& path, bool on) { write_setting(path, on ? "1" : "0"); }

}  // namespace companion
