#pragma once
// The anonymous installation id of the opt-in health report: a random version-4 UUID kept in the file
// "install-id" of the application data directory, created on first use and deleted on request.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "platform/result.h"

namespace install_id {

inline constexpr const char* kFileName = "install-id";
inline constexpr const char* kNoAppDataDir = "no app data dir";

// "<data dir>/install-id", or none when the data directory cannot be determined.
std::optional<std::filesystem::path> path(platform::App& app);

// A stored id is valid when, trimmed, it is 36 bytes of 0-9, a-f, A-F and "-" (dash positions are not
// checked).
bool is_valid(std::string_view trimmed);
// The lower-case UUID text of `bytes` with the version-4 and RFC 4122 variant bits set.
std::string format_v4(std::array<uint8_t, 16> bytes);

// The valid stored id, trimmed; none on any problem (reading never fails).
std::optional<std::string> get(platform::App& app);
// The valid stored id, or a new one written to the file (replacing an invalid one). Fails with "no app
// data dir" or the file system's error text. Panics "OS RNG unavailable" when the random source fails.
platform::Result<std::string> ensure(platform::App& app);
// Deletes the file; a missing file is success.
platform::Result<void> clear(platform::App& app);

// Where random bytes come from: fills the buffer, answers false when the source is unavailable. The
// default reads the operating system's source (getrandom). Tests replace it; none restores the default.
using RandomSource = std::function<bool(uint8_t* out, size_t len)>;
void set_random_source(RandomSource source);

}  // namespace install_id
