#include "platform/plugins/desktop_entry.h"

namespace platform::plugins {
namespace {

constexpr const char* kEnv = "env";

// One argument in double quotes; inside them the Desktop Entry rules reserve '"', '`', '$' and '\'
// (escaped with a backslash), and '%' starts a field code anywhere (doubled).
std::string quoted_argument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
    if (c == '%') out.push_back('%');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// The command that starts `executable`. A "%" in its path is written "%%", which desktops expand when
// they launch, but GIO looks the program up before expanding and would find no "%%" file, so such a
// program is started through "env", which hands on exactly the same arguments.
std::vector<std::string> command_for(const std::string& executable) {
  if (executable.find('%') != std::string::npos) return {kEnv, executable};
  return {executable};
}

}  // namespace

std::string key_file_string(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == ' ' && i == 0) {
      out += "\\s";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::string> entry_program_arguments(std::vector<std::string> argv) {
  if (argv.size() >= 2 && argv.front() == kEnv) argv.erase(argv.begin());
  return argv;
}

std::string exec_value(const std::vector<std::string>& argv, std::string_view field_code) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line.push_back(' ');
    line += quoted_argument(arg);
  }
  if (!field_code.empty()) {
    line.push_back(' ');
    line += field_code;
  }
  return key_file_string(line);
}

std::string autostart_entry_text(const std::string& name, const std::string& executable,
                                 const std::vector<std::string>& args) {
  std::vector<std::string> argv = command_for(executable);
  argv.insert(argv.end(), args.begin(), args.end());
  return "[Desktop Entry]\nType=Application\nName=" + key_file_string(name) + "\nExec=" + exec_value(argv) +
         "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

std::string scheme_handler_entry_text(const std::string& name, const std::string& executable,
                                      const std::string& scheme) {
  return "[Desktop Entry]\nType=Application\nName=" + key_file_string(name) + "\nExec=" +
         exec_value(command_for(executable), "%u") + "\nTerminal=false\nNoDisplay=true\nMimeType=x-scheme-handler/" +
         key_file_string(scheme) + ";\n";
}

}  // namespace platform::plugins
