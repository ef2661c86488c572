#pragma once
// Helpers for the parser tests: parsed JSON values that outlive the call, and log lines in the game's
// own shapes (logger lines, bare JSON with blanks after colons and commas).

#include <simdjson.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace tracker::testing {

// A parsed JSON document kept alive with its root value.
class Json {
 public:
  explicit Json(std::string_view text) : parser_(std::make_unique<simdjson::dom::parser>()) {
    if (parser_->parse(text.data(), text.size(), true).get(root_) != simdjson::SUCCESS) {
      throw std::runtime_error("test JSON does not parse: " + std::string(text));
    }
  }
  const simdjson::dom::element& operator*() const { return root_; }

 private:
  std::unique_ptr<simdjson::dom::parser> parser_;
  simdjson::dom::element root_;
};

// A clock that stands still, for room states without a timestamp.
class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(uint64_t now) : now_(now) {}
  uint64_t now_unix_ms() override { return now_; }
  uint64_t monotonic_ms() override { return 0; }
  void sleep_for(std::chrono::nanoseconds) override {}
  bool sleep_for(std::chrono::nanoseconds, platform::Wakeup&) override { return false; }

 private:
  uint64_t now_;
};

inline std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The lines of `text` without their line feeds (carriage returns stay, as the tailer hands them on).
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ", ";
    out += parts[i];
  }
  return out;
}

inline std::string ids(const std::vector<uint32_t>& values) {
  std::vector<std::string> parts;
  for (uint32_t v : values) parts.push_back(std::to_string(v));
  return "[" + join(parts) + "]";
}

inline std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace tracker::testing
