#pragma once
// Finding the inline scripts of an HTML page, so that their hashes can be admitted by the page's policy.

#include <string>
#include <string_view>
#include <vector>

namespace embed {

// The text between the opening and closing tag of every <script> element of `html` that has no `src`
// attribute, in document order, with its line ends as the browser reads them (CR LF and CR become LF). Tag and attribute names match without regard to case. Text inside
// HTML comments is skipped. An unterminated script element yields its text up to the end of the page.
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace embed
