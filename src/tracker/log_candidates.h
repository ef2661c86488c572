#pragma once
// Watching the folders where the game may write its log (tracker/log_location.h) while the program
// runs, cheaply enough to look before every poll. A folder of prefix users or of bottles is listed again
// only when it changed (another identity or modification time), and then once more at the next look, so
// that an entry added within the same tick of the file system's clock is not missed. A look lists
// nothing at rest: it queries the metadata of every log the watch has seen, and of a bounded number of
// folders and candidates without a log, taken in turns (kSweepQueriesPerLook). With a few prefixes that
// is all of them at every look; with 2,000 bottles each comes round about every 9 s, well before a game
// started there for the first time can have finished a match.
//
// Beside what each candidate's log is now, the watch keeps what the program has taken note of, so that
// a log that was created or grew can be told from one that was only touched: a file time says nothing
// of use (clocks skew, restored files keep their times, other programs touch files).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tracker/log_location.h"
#include "tracker/log_reader.h"

namespace tracker {

// Metadata queries a look spends on folders of users or bottles and on candidates that never held a log.
constexpr size_t kSweepQueriesPerLook = 1024;

// A log file as the program took note of it: which file, and how many of its bytes.
struct LogMark {
  FileIdentity identity;
  uint64_t size = 0;
  bool operator==(const LogMark&) const = default;
};

// One candidate log folder and what the looks at its Player.log found.
struct CandidateLog {
  LogPaths paths;
  std::optional<LogFileInfo> file;  // the log at the last look, when it was a regular file
  // That file as the first look that found it saw it (again after it shrank): what it held then was
  // written before the program saw it.
  std::optional<LogMark> first;
  // The file that had the name before this one (the game renames its log at each start), as its first
  // look saw it; none when the watch saw no other.
  std::optional<LogMark> replaced;
  // What the program has taken note of: the log as the watch first saw it, or as far as the tracker
  // read it before it turned to another; none while it has never seen one here.
  std::optional<LogMark> noted;

  // Whether the log was created, replaced, or changed its length since the program took note of it.
  // A log only touched (a new file time, the same file and length) has not changed.
  bool changed() const;
};

class LogCandidates {
 public:
  // Lists the candidate folders of `home` (candidate_log_folders) and looks at each log: every log
  // found now counts as noted as it is.
  LogCandidates(std::filesystem::path home, std::optional<std::string> user);

  // Looks at every log seen so far, and at the folders and the candidates without a log in turns; lists
  // again the folders that changed. A candidate that a listing adds is looked at at once and has
  // nothing noted, so a log found there counts as created; the candidates a listing keeps without a
  // log are looked at in that look too, within its share.
  void look();

  // The candidates in the order of candidate_log_folders.
  const std::vector<CandidateLog>& candidates() const { return candidates_; }

  // The candidate of `folder`; null when it is none (any more). Valid until the next look.
  const CandidateLog* find(const std::filesystem::path& folder) const;

  // Of the logs the last look found, the one written most recently (newest_of at `now`).
  std::optional<FoundLog> newest(std::chrono::nanoseconds now) const;

  // The first candidate in order, other than `followed`, whose log changed since the program took note
  // of it; null when none did. Valid until the next look.
  const CandidateLog* first_changed_besides(const std::optional<std::filesystem::path>& followed) const;

  // The tracker read `folder`'s log up to `mark` (none: it found none there) before it turned to
  // another: a later change is measured from there.
  void note(const std::filesystem::path& folder, std::optional<LogMark> mark);

  // Metadata queries of the last look, and folders it listed; for the benchmark.
  size_t last_look_queries() const { return last_queries_; }
  size_t last_look_listings() const { return last_listings_; }

 private:
  // A folder as a metadata query saw it: changed when any of these differ.
  struct FolderStamp {
    bool folder = false;  // a folder was there
    FileIdentity identity;
    std::chrono::nanoseconds modified{0};
    bool operator==(const FolderStamp&) const = default;
  };
  struct Listing {
    std::string dir;
    FolderStamp stamp;                               // the folder when it was listed
    std::optional<std::vector<std::string>> names;   // what list_subfolders gave then
    bool confirm = true;                             // list once more at the next look
  };

  FolderStamp stamp_of(const char* dir);
  // Lists the candidates again, reusing each listing whose folder did not change, and looks at the
  // candidates it adds (all of them, with `at_start`).
  void relist(bool at_start);
  // Looks at one candidate's log; `at_start`: what it holds counts as noted.
  void look_at_log_of(CandidateLog& candidate, bool at_start);
  // Whether the folder or candidate at `at` of the turns changed in a way only a new listing shows; a
  // candidate whose log is found joins the ones looked at every time.
  bool sweep(size_t at);

  std::filesystem::path home_;
  std::optional<std::string> user_;
  std::vector<CandidateLog> candidates_;
  std::unordered_map<std::string, size_t> index_;  // candidate folder -> its place in candidates_
  std::vector<Listing> listings_;  // every folder the candidates were listed from, in listing order
  size_t turn_ = 0;                // the next place of the turns: listings_, then candidates_
  size_t last_queries_ = 0;
  size_t last_listings_ = 0;
};

}  // namespace tracker
