#pragma once
// The MIME type a web file is served with.

#include <string>
#include <string_view>

namespace embed {

// The type for `path`, chosen by its extension (without regard to case) and, where the extension does
// not tell, by the first bytes of `content`. Never empty: unknown content is "application/octet-stream".
std::string mime_type(std::string_view path, std::string_view content);

}  // namespace embed
