#pragma once
// Reading the game's log files in bounded pieces. A log can reach gigabytes (a long session with
// detailed logs on); neither a whole file nor one poll's whole growth is ever held in memory at once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tracker {

// Largest piece handed on by one read.
constexpr size_t kReadChunkBytes = 4 * 1024 * 1024;

// Receives the bytes of one read, in file order. The view is valid only during the call.
using ChunkFn = std::function<void(std::string_view bytes)>;

// What a read handed on before it stopped.
struct ReadResult {
  uint64_t bytes = 0;                // bytes handed to the sink, from the first position on
  std::optional<std::string> error;  // why it stopped short; none when it read everything asked
};

// Reads bytes [from, to) of the file at `path` in pieces of at most kReadChunkBytes and hands each to
// `sink`. Stops at the first failure (the file cannot be opened or read, or it ends before `to`):
// `bytes` then says how much was handed on, so the caller can resume right after it.
ReadResult read_span(const std::filesystem::path& path, uint64_t from, uint64_t to, const ChunkFn& sink);

// Reads the file from its start to its end, however long it is by then, in the same pieces.
ReadResult read_whole(const std::filesystem::path& path, const ChunkFn& sink);

}  // namespace tracker
