/*
 * Keeps a bounded, numbered log of history changes and folds those after a given revision into one
 * net outcome per match id. Recording a change may push out the oldest entry, whose number
 * `forgotten_` then holds; changes_since uses it to refuse revisions too far back and to find its
 * starting entry. A rewrite raises the generation, so earlier revisions no longer match.
 */
#include "tracker/history_journal.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <unordered_map>

namespace tracker {
namespace {

// Reads "<generation>.<sequence>"; none for any other text.
std::optional<std::pair<uint64_t, uint64_t>> parse_revision(std::string_view text) {
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view digits) -> std::optional<uint64_t> {
    uint64_t value = 0;
    if (digits.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit, so the end test refuses "3x", and
    // also "1.2.3", whose second part is "2.3". Overflow shows in `ec`.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
  };
  auto generation = number(text.substr(0, dot));
  auto sequence = number(text.substr(dot + 1));
  if (!generation || !sequence) return std::nullopt;
  return std::make_pair(*generation, *sequence);
}

}  // namespace

HistoryJournal::HistoryJournal(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

void HistoryJournal::added(const std::string& match_id) { note(Kind::kAdded, match_id); }
void HistoryJournal::updated(const std::string& match_id) { note(Kind::kUpdated, match_id); }
void HistoryJournal::removed(const std::string& match_id) { note(Kind::kRemoved, match_id); }

void HistoryJournal::note(Kind kind, const std::string& match_id) {
  ++sequence_;
  entries_.push_back({sequence_, kind, match_id});
  while (entries_.size() > capacity_) {
    // With capacity 3, changes 1 to 5 leave entries 3, 4, 5 and `forgotten_` at 2.
    forgotten_ = entries_.front().sequence;
    entries_.pop_front();
  }
}

void HistoryJournal::rewritten() {
  ++generation_;
  sequence_ = 0;
  forgotten_ = 0;
  entries_.clear();
}

std::string HistoryJournal::revision() const {
  return std::to_string(generation_) + "." + std::to_string(sequence_);
}

std::optional<HistoryChangeIds> HistoryJournal::changes_since(std::string_view since) const {
  auto parsed = parse_revision(since);
  if (!parsed) return std::nullopt;
  const auto [generation, sequence] = *parsed;
  // With `forgotten_` 2 and `sequence_` 5, revisions 2 to 5 can be answered: 2 itself needs only
  // entries 3 onwards.
  if (generation != generation_ || sequence > sequence_ || sequence < forgotten_) return std::nullopt;

  struct Net {
    bool added = false;  // joined the history after `since`
    Kind last = Kind::kUpdated;
    uint64_t at = 0;     // the sequence of its last change
  };
  // The keys are views into `entries_`, which stays unchanged during this call; the result gets
  // its own copies.
  std::unordered_map<std::string_view, Net> by_id;
  std::vector<std::string_view> order;  // ids by their first change after `since`
  // Kept changes are numbered without gaps, so the first one after `since` is found by its number.
  for (size_t i = static_cast<size_t>(sequence - forgotten_); i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    auto [slot, fresh] = by_id.try_emplace(e.match_id);
    if (fresh) order.push_back(e.match_id);
    Net& net = slot->second;
    // Once set it stays, so a match added and then updated is still reported as added.
    net.added = net.added || e.kind == Kind::kAdded;
    net.last = e.kind;
    net.at = e.sequence;
  }
  // Until here the order is by first change. For A at 3, B at 4 and A at 5, sorting gives B, A.
  std::sort(order.begin(), order.end(),
            [&](std::string_view a, std::string_view b) { return by_id.at(a).at < by_id.at(b).at; });
  HistoryChangeIds out;
  for (std::string_view id : order) {
    const Net& net = by_id[id];
    // Tested before `added`, so that a match added at 3 and removed at 5 comes out as removed.
    if (net.last == Kind::kRemoved) {
      out.removed.emplace_back(id);
    } else if (net.added) {
      out.added.emplace_back(id);
    } else {
      out.updated.emplace_back(id);
    }
  }
  return out;
}

}  // namespace tracker
