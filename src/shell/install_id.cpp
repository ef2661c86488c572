/*
 * Keeps one random id in a file of the application data folder. get reads and checks the file,
 * ensure returns that id or writes a new one, and clear removes the file. Content that fails the
 * check counts as no id, so ensure replaces it. The mutex guards only the replaceable random
 * source, not the file.
 */
#include "shell/install_id.h"

#include <sys/random.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/diagnostics.h"
#include "platform/unicode_text.h"

namespace install_id {
namespace {

constexpr size_t kIdLength = 36;

std::mutex& source_mutex() {
  static std::mutex m;
  return m;
}

RandomSource& source_slot() {
  static RandomSource s;
  return s;
}

bool os_random(uint8_t* out, size_t len) {
  // getrandom may deliver fewer bytes than asked, so each round continues at `got`. A call
  // interrupted by a signal is repeated; another error gives up.
  size_t got = 0;
  while (got < len) {
    ssize_t n = ::getrandom(out + got, len - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

std::string io_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace

std::optional<std::filesystem::path> path(platform::App& app) {
  auto dir = app.app_data_dir();
  if (!dir.ok()) return std::nullopt;
  return *dir / kFileName;
}

bool is_valid(std::string_view trimmed) {
  if (trimmed.size() != kIdLength) return false;
  for (char c : trimmed) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string format_v4(std::array<uint8_t, 16> bytes) {
  // Sets the version and variant bits and leaves the others random: 0xFF becomes 0x4F in byte 6
  // and 0xBF in byte 8.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(kIdLength);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before these four bytes give groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4
    // hyphens make kIdLength.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

std::optional<std::string> get(platform::App& app) {
  auto p = path(app);
  if (!p) return std::nullopt;
  std::ifstream in(*p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  const std::string content = text.str();
  if (!platform::is_valid_utf8(content)) return std::nullopt;
  const std::string_view trimmed = platform::trim(content);
  if (!is_valid(trimmed)) return std::nullopt;
  // `trimmed` points into the local `content`, so the result must be a copy.
  return std::string(trimmed);
}

platform::Result<std::string> ensure(platform::App& app) {
  if (auto existing = get(app)) return *existing;
  auto p = path(app);
  if (!p) return platform::make_error(kNoAppDataDir);
  // The folder is made readable by this user alone when it is new; one that exists keeps its mode.
  (void)platform::create_private_dirs(p->parent_path());
  // The result of the call above is dropped; this one decides whether the folder is there, and an
  // existing folder is no error.
  std::error_code ec;
  std::filesystem::create_directories(p->parent_path(), ec);
  if (ec) return platform::make_error(io_error_text(ec));

  std::array<uint8_t, 16> bytes{};
  RandomSource source;
  {
    // The source is copied under the lock and called after its release, so a source that calls
    // set_random_source does not deadlock.
    std::lock_guard<std::mutex> lock(source_mutex());
    source = source_slot();
  }
  const bool filled = source ? source(bytes.data(), bytes.size()) : os_random(bytes.data(), bytes.size());
  if (!filled) platform::panic("OS RNG unavailable");
  const std::string id = format_v4(bytes);

  auto written = platform::write_file_atomic(*p, id);
  // A failed write returns the error without the id, so no caller goes on with one that was not
  // stored.
  if (!written) return platform::make_error(written.error());
  return id;
}

platform::Result<void> clear(platform::App& app) {
  auto p = path(app);
  if (!p) return platform::ok();
  std::error_code ec;
  std::filesystem::remove(*p, ec);
  // A file that is already gone counts as cleared, so calling this twice succeeds.
  if (ec && ec != std::errc::no_such_file_or_directory) return platform::make_error(io_error_text(ec));
  return platform::ok();
}

void set_random_source(RandomSource source) {
  std::lock_guard<std::mutex> lock(source_mutex());
  source_slot() = std::move(source);
}

}  // namespace install_id
