#pragma once
// The text of the program's desktop entries: the login autostart entry and the handler of its own URL
// scheme. Every Exec argument is quoted by the Desktop Entry rules (blanks, quotes, "$", "`", "\" and
// "%" survive) and the value is escaped as a key-file string, so a desktop reads back exactly the
// arguments written.

#include <string>
#include <string_view>
#include <vector>

namespace platform::plugins {

// `value` escaped for a key-file value: "\" -> "\\", line feed -> "\n", tab -> "\t", carriage return
// -> "\r", and a leading blank -> "\s".
std::string key_file_string(std::string_view value);

// The Exec value that runs `argv` (program first), each argument quoted; `field_code` ("%u"), when not
// empty, follows unquoted.
std::string exec_value(const std::vector<std::string>& argv, std::string_view field_code = {});

// The arguments the program of an entry receives, given the argument list its Exec value reads as:
// the list itself, without the "env" that starts programs whose path holds a "%".
std::vector<std::string> entry_program_arguments(std::vector<std::string> argv);

// An application entry that starts `executable` with `args` at login.
std::string autostart_entry_text(const std::string& name, const std::string& executable,
                                 const std::vector<std::string>& args);

// A hidden application entry that opens links of `scheme` ("mlg") with `executable` (the link as its
// one argument).
std::string scheme_handler_entry_text(const std::string& name, const std::string& executable,
                                      const std::string& scheme);

}  // namespace platform::plugins
