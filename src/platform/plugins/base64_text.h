#pragma once
// Base64 (RFC 4648, standard alphabet, with padding): how bodies cross the page interface byte for byte.

#include <optional>
#include <string>
#include <string_view>

namespace platform::plugins {

std::string base64_encode(std::string_view bytes);
// The bytes of `text`, or none when it is not padded standard Base64 (white space is not accepted).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace platform::plugins
