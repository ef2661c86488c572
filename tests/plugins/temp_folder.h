/*
 * Gives a test its own directory for the lifetime of one object, plus binary read and write of
 * whole files.
 */
#pragma once
// A fresh folder under $MLG_TEST_TMP for one test, removed afterwards, and whole-file helpers.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace plugins_test {

class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("MLG_TEST_TMP");
    std::filesystem::path root = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    // mkdtemp creates only the last path component, so the root must exist first.
    std::filesystem::create_directories(root);
    std::string pattern = (root / "plugins-XXXXXX").string();
    // mkdtemp replaces the X characters in place, hence the writable string.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as empty text.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace plugins_test
