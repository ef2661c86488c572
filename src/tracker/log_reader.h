#pragma once
// Reading the game's log files in bounded pieces. A log can reach gigabytes (a long session with
// detailed logs on); neither a whole file nor one poll's whole growth is ever held in memory at once.
// Only regular files are read, opened without blocking, and never past the size they had when opened:
// a log that is a device, a FIFO, a socket or a folder (or a link to one) reads as an error at once
// instead of blocking the tracker or feeding it bytes for ever.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tracker {

// Largest piece handed on by one read: small enough that the piece is still in the processor's cache
// when the parser reads it, and that its buffer costs few page faults, large enough that a backfill of
// gigabytes takes few thousand reads.
constexpr size_t kReadChunkBytes = 256 * 1024;

// Receives the bytes of one read, in file order. The view is valid only during the call.
using ChunkFn = std::function<void(std::string_view bytes)>;

// Which file a path named when it was looked at: a new file under the same name has another identity.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// How many of a log's first bytes tell it apart from another file: the game stamps its first line with
// the time it started, and a file system may give a new file the device, inode and length of an old one
// (ext4 reuses a freed inode number; a log rewritten in place keeps its own).
constexpr size_t kLogHeadBytes = 4096;

// A log file as a reader knows it: where it lies on disk and how it begins.
struct LogFingerprint {
  FileIdentity identity;
  std::string head;  // the file's first bytes, at most kLogHeadBytes; fewer while it is shorter
};

// Whether `now` is the log `before` was: the same device and inode, and first bytes that agree as far
// as both reach (the shorter one may have grown since).
bool same_log(const LogFingerprint& before, const LogFingerprint& now);

// What one look at a log path found.
struct LogFileInfo {
  bool regular = false;   // a regular file (after following links); nothing else is ever read
  uint64_t size = 0;      // its length in bytes
  FileIdentity identity;
  std::chrono::nanoseconds written{0};  // its modification time, since the Unix epoch
};

// One metadata query of `path`, following links. An error when the path cannot be looked at.
std::optional<LogFileInfo> look_at(const std::filesystem::path& path, std::string* error = nullptr);

// What a read handed on before it stopped.
struct ReadResult {
  uint64_t bytes = 0;                // bytes handed to the sink, from the first position on
  std::optional<std::string> error;  // why it stopped short; none when it read everything asked
};

// Reads bytes [from, to) of the file at `path` in pieces of at most kReadChunkBytes and hands each to
// `sink`. Stops at the first failure (the file cannot be opened or read, is not a regular file, or ends
// before `to`): `bytes` then says how much was handed on, so the caller can resume right after it.
ReadResult read_span(const std::filesystem::path& path, uint64_t from, uint64_t to, const ChunkFn& sink);

// One log file held open. Reading through the descriptor keeps working after the game renamed the file
// away or removed it, so what it wrote last before it started a new log is still read. Move-only.
class LogFile {
 public:
  // Opens the regular file at `path` without blocking; none, with `error` set when given, when it
  // cannot be opened or is no regular file.
  static std::optional<LogFile> open(const std::filesystem::path& path, std::string* error = nullptr);

  LogFile(LogFile&& other) noexcept;
  LogFile& operator=(LogFile&& other) noexcept;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

  // The identity it had when it was opened (a descriptor keeps its file).
  const FileIdentity& identity() const { return identity_; }

  // Its length now; none when the descriptor cannot be queried.
  std::optional<uint64_t> size() const;

  // Reads bytes [from, to) as read_span does.
  ReadResult read(uint64_t from, uint64_t to, const ChunkFn& sink) const;

  // Its first min(`length`, kLogHeadBytes) bytes, fewer when it is shorter or cannot be read.
  std::string head(uint64_t length) const;

 private:
  LogFile(int fd, FileIdentity identity) : fd_(fd), identity_(identity) {}
  int fd_ = -1;
  FileIdentity identity_;
};

// Reads the file from its start to the size it had when it was opened, in the same pieces. Bytes
// appended while it is read are left for later; a file that is not regular is an error at once.
ReadResult read_whole(const std::filesystem::path& path, const ChunkFn& sink);

}  // namespace tracker
