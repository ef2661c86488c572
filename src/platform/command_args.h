#pragma once
// Reading the named arguments of one page call, with the framework's error texts. Every reader answers
// the value or the rejection text "invalid args `{key}` for command `{command}`: {reason}", where the
// reason is "command {command} missing required key {key}" for a missing key, or the JSON reader's
// description of a type mismatch.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace platform {

class CommandArgs {
 public:
  // `args` must outlive this object.
  CommandArgs(const std::string& command, const nlohmann::json& args);

  const std::string& command() const { return command_; }
  const nlohmann::json& raw() const { return args_; }

  // JSON string.
  Result<std::string> text(const std::string& key) const;
  // JSON true or false only.
  Result<bool> boolean(const std::string& key) const;
  // Any JSON number, as a 64-bit float.
  Result<double> number(const std::string& key) const;
  // A number, or null or a missing key (both: none).
  Result<std::optional<double>> optional_number(const std::string& key) const;
  // A JSON array of strings.
  Result<std::vector<std::string>> text_list(const std::string& key) const;
  // The value under `key` for a record reader; missing key is the usual rejection. `read` turns the value
  // into the record or answers the reason text it was rejected for.
  Result<nlohmann::json> value(const std::string& key) const;
  // Builds the rejection text for `key` with `reason` (used by record readers).
  Error invalid(const std::string& key, const std::string& reason) const;

 private:
  const std::string& command_;
  const nlohmann::json& args_;
};

}  // namespace platform
