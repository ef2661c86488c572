#pragma once
// The recent changes of the match history, so that a page holding the history read at some revision
// asks for what changed since then instead of reading tens of megabytes again. The journal keeps the
// last `capacity` changes by match id (added, updated, removed); a change that replaces the history
// whole (a clear, the start-up load) starts a new generation, and every revision of an older one
// becomes unknown: its holder must read the whole list again. Not thread-safe: it lives in
// `TrackerData` behind the tracker lock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracker {

// What changed after a revision, one entry per match id, each in the order of its last change:
// `added` holds ids that joined the history meanwhile (the page may hold some already, when its list was
// read after the revision), `updated` ids of matches it held whose record changed (more opponent cards
// merged), `removed` ids that left it. A match added and removed meanwhile is listed as removed.
struct HistoryChangeIds {
  std::vector<std::string> added;
  std::vector<std::string> updated;
  std::vector<std::string> removed;
};

class HistoryJournal {
 public:
  // Changes kept: enough for a long evening of matches and a large deletion between two refreshes of
  // a page; a page further behind reads the whole list.
  static constexpr size_t kDefaultCapacity = 4096;

  HistoryJournal() : HistoryJournal(kDefaultCapacity) {}
  explicit HistoryJournal(size_t capacity);

  void added(const std::string& match_id);
  void updated(const std::string& match_id);
  void removed(const std::string& match_id);
  // The history was replaced whole: no earlier revision can be brought up to date by changes.
  void rewritten();

  // The revision the history is at now: a short text, "<generation>.<changes>", that changes with
  // every recorded change and with nothing else.
  std::string revision() const;

  // The changes after `since`; none when `since` is not a revision of the current generation, is
  // newer than the current one, or lies before the oldest change still kept.
  std::optional<HistoryChangeIds> changes_since(std::string_view since) const;

 private:
  enum class Kind : uint8_t { kAdded, kUpdated, kRemoved };
  struct Entry {
    uint64_t sequence;  // the revision's change count right after this change
    Kind kind;
    std::string match_id;
  };
  void note(Kind kind, const std::string& match_id);

  size_t capacity_;            // most entries kept
  uint64_t generation_ = 0;    // raised by every rewrite
  uint64_t sequence_ = 0;      // changes in this generation
  uint64_t forgotten_ = 0;     // changes [1, forgotten_] of this generation are no longer kept
  std::deque<Entry> entries_;  // changes (forgotten_, sequence_], oldest first
};

}  // namespace tracker
