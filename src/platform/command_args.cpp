/*
 * Turns named JSON arguments into typed values or a rejection text. The readers of required
 * arguments fetch through value(), pass its error on, and check the JSON type before get(), so a
 * mismatch becomes an error result instead of a library exception. Nothing is converted from text:
 * the string "5" is no number. optional_number() looks the key up itself, because value() rejects
 * a missing one.
 */
#include "platform/command_args.h"

namespace platform {
namespace {

// How a JSON value is named in a type-mismatch reason: "invalid type: {what}, expected {expected}".
std::string describe(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::string:
      // By default dump() throws on invalid UTF-8; the replace handler puts U+FFFD there, so such
      // a string can still be described.
      return "string " + v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// For the number 5 where text is wanted: "invalid type: integer `5`, expected a string".
std::string mismatch(const nlohmann::json& v, const char* expected) {
  return "invalid type: " + describe(v) + ", expected " + expected;
}

}  // namespace

// Both members are references, so `command` must outlive this object just as `args` must.
CommandArgs::CommandArgs(const std::string& command, const nlohmann::json& args)
    : command_(command), args_(args) {}

Error CommandArgs::invalid(const std::string& key, const std::string& reason) const {
  return platform::make_error("invalid args `" + key + "` for command `" + command_ + "`: " + reason);
}

Result<nlohmann::json> CommandArgs::value(const std::string& key) const {
  if (args_.is_object()) {
    auto it = args_.find(key);
    // A key that holds null counts as present, so text() then reports a type mismatch, not a
    // missing key.
    if (it != args_.end()) return *it;
  }
  return invalid(key, "command " + command_ + " missing required key " + key);
}

Result<std::string> CommandArgs::text(const std::string& key) const {
  auto v = value(key);
  // This error already carries the full "invalid args" text; passing it through invalid() would
  // repeat the prefix.
  if (!v) return platform::make_error(v.error());
  if (!v->is_string()) return invalid(key, mismatch(*v, "a string"));
  return v->get<std::string>();
}

Result<bool> CommandArgs::boolean(const std::string& key) const {
  auto v = value(key);
  if (!v) return platform::make_error(v.error());
  if (!v->is_boolean()) return invalid(key, mismatch(*v, "a boolean"));
  return v->get<bool>();
}

Result<double> CommandArgs::number(const std::string& key) const {
  auto v = value(key);
  if (!v) return platform::make_error(v.error());
  // Integers pass too; beyond 2^53 the double may be rounded.
  if (!v->is_number()) return invalid(key, mismatch(*v, "f64"));
  return v->get<double>();
}

Result<std::optional<double>> CommandArgs::optional_number(const std::string& key) const {
  if (!args_.is_object()) return std::optional<double>();
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return std::optional<double>();
  if (!it->is_number()) return invalid(key, mismatch(*it, "f64"));
  return std::optional<double>(it->get<double>());
}

Result<std::vector<std::string>> CommandArgs::text_list(const std::string& key) const {
  auto v = value(key);
  if (!v) return platform::make_error(v.error());
  if (!v->is_array()) return invalid(key, mismatch(*v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    // One wrong item rejects the whole list, and the reason describes the item: ["a", 3] gives
    // "integer `3`". An empty array gives an empty list.
    if (!item.is_string()) return invalid(key, mismatch(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace platform
