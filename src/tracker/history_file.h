#pragma once
// "tracker-matches.jsonl" on disk: one compact TrackedMatch per line, appended per new match. Beside it
// lie the files that keep what a rewrite must not lose: "tracker-matches.rejected.jsonl" (every line the
// reader refused, kept before a rewrite drops it) and "tracker-matches.jsonl.unreadable-<unix ms>" (a
// history that could not be read at all, renamed instead of replaced). What this process last knew of
// the file (HistoryFileState) spares reading it whole after every append.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/unicode_text.h"
#include "tracker/own_file_reader.h"
#include "tracker/records.h"
#include "tracker/tracker_shared.h"

namespace tracker {

// The temporary file a rewrite of `path` writes before renaming it over: "<path>.tmp".
std::filesystem::path history_temp_path(const std::filesystem::path& path);

// "tracker-matches.rejected.jsonl" beside the history file at `path`.
std::filesystem::path rejected_lines_path(const std::filesystem::path& path);

// Hands every non-blank line of the history file at `path` to `fn`, in order, without its line ending
// (a carriage return before the line feed is dropped too).
template <class Fn>
StreamedFile stream_history_lines(const std::filesystem::path& path, Fn&& fn) {
  return stream_lines(path, [&fn](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (platform::trim(line).empty()) return;
    fn(line);
  });
}

// Takes the file's stamp (identity, size, modification time) with the `lines` and `rejected` counts of
// what this process just wrote or read into `known`; a file that cannot be looked at forgets it all.
void remember_history_file(HistoryFileState& known, const std::filesystem::path& path, uint64_t lines,
                           uint64_t rejected);

// Whether the file is still exactly as this process last left it.
bool still_known(const HistoryFileState& known, const std::filesystem::path& path);

// Counts the non-blank lines of the history file as it is on disk, and remembers what it found so that
// the next append need not read it again.
uint64_t lines_on_disk(HistoryFileState& known, const std::filesystem::path& path);

// Appends `match` as a line to the history file `data.matches_path` (set by the caller, who holds the
// tracker lock), creating its folder when missing, and keeps `data.history_file` up to date. Each
// failure is booked under its step's label ("create_dir_all", "serialize", "open", "write"); a failed
// write leaves the file as it was before. Answers whether the line was written.
bool append_match_line(TrackerData& data, const TrackedMatch& match);

// Renames a history file that could not be read (for the reason `why`) out of the way, so that nothing
// written later replaces it.
platform::Result<void> move_history_aside(const std::filesystem::path& path, const std::string& why);

// Before the history file at `path` is replaced: keeps every line the reader rejects in the
// rejected-lines file (once, however often a rewrite is tried), and moves a file that cannot be read out
// of the way. An error leaves the file as it is and must stop the rewrite. Reads the file line by line:
// the records themselves are not kept.
platform::Result<void> keep_what_a_rewrite_would_drop(const std::filesystem::path& path);

}  // namespace tracker
