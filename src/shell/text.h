#pragma once
// Text helpers the shell needs: white space as Unicode defines it, ASCII case, UTF-8 validity.

#include <string>
#include <string_view>

namespace shell {

// `s` without leading (or trailing, or both) Unicode white space. Text that is not valid UTF-8 is cut
// only at ASCII white space.
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
std::string_view trim(std::string_view s);
// A copy with the ASCII letters lower-cased; other bytes unchanged.
std::string ascii_lower(std::string_view s);
bool valid_utf8(std::string_view s);

}  // namespace shell
