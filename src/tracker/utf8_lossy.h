#pragma once
// Turning log bytes into text: the game's log is meant to be UTF-8, but nothing guarantees it (a write
// cut short, a foreign code page in a player name). Invalid bytes never make a line unreadable.

#include <string>
#include <string_view>

namespace tracker {

// The bytes as UTF-8 text. Each maximal invalid subsequence (a stray continuation byte, a lead byte
// without enough continuation bytes, an overlong form, a surrogate, a value above U+10FFFF) becomes one
// U+FFFD REPLACEMENT CHARACTER; valid text comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace tracker
