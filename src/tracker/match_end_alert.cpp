/*
 * Builds the text of the match-end alert. Both public functions share alert_body, which hands a
 * visitor to its caller's loop and tests deck and month itself, so over the same history the
 * indexed path and the full walk give the same text. The index holds positions in the match list,
 * not copies, and so depends on history_revision changing whenever matches are altered other than
 * by appending.
 */
#include "tracker/match_end_alert.h"

#include <cstdint>
#include <string_view>

#include "platform/unicode_text.h"
#include "tracker/iso_date.h"

namespace tracker {
namespace {

// The key that ties a match to its deck for the season rate.
const std::string* deck_key(const TrackedMatch& m) {
  // The first one known wins: id, then name, then fingerprint. The pointer leads into `m` and is
  // good only as long as `m` is.
  if (m.deck_id) return &*m.deck_id;
  if (m.deck_name) return &*m.deck_name;
  if (m.deck_hash) return &*m.deck_hash;
  return nullptr;
}

std::string month_of(uint64_t ms) { return iso_date(ms).substr(0, 7); }

// The body of the match-end alert, going through the matches `each_candidate` hands on (every match of
// the history, or at least every one of the match's month).
template <class EachCandidate>
std::string alert_body(const TrackedMatch& match, EachCandidate&& each_candidate) {
  const char* word = match.result == "win"    ? "Win"
                     : match.result == "loss" ? "Loss"
                     : match.result == "draw" ? "Draw"
                                              : "Match ended";
  std::string_view opponent = match.opponent_name ? platform::trim(*match.opponent_name) : std::string_view{};
  std::string body = std::string(word) + " vs " + std::string(opponent.empty() ? "opponent" : opponent);

  if (const std::string* key = deck_key(match)) {
    const std::string month = month_of(match.ended_at);
    uint64_t wins = 0;
    uint64_t losses = 0;
    each_candidate([&](const TrackedMatch& m) {
      if (m.result != "win" && m.result != "loss") return;
      const std::string* other = deck_key(m);
      // The fingerprint also joins matches whose keys differ in kind, such as one recorded with a
      // deck id and one that has only the fingerprint.
      bool same_deck = (other && *other == *key) ||
                       (m.deck_hash && match.deck_hash && *m.deck_hash == *match.deck_hash);
      // The calendar test last: it is the dearest.
      if (!same_deck || month_of(m.ended_at) != month) return;
      if (m.result == "win") ++wins;
      if (m.result == "loss") ++losses;
    });
    // Whole-number division rounds down: 2 wins and 1 loss give 200 / 3 = 66. With only draws the
    // sum is zero, and the test keeps that from being divided by.
    if (wins + losses > 0) body += " · " + std::to_string(wins * 100 / (wins + losses)) + "% this season";
  }

  if (match.my_rank) {
    std::string_view rank = platform::trim(*match.my_rank);
    if (!rank.empty()) body += " · " + std::string(rank);
  }
  return body;
}

}  // namespace

void update_month_index(TrackerData& d) {
  MonthIndex& ix = d.month_index;
  // An index reaching past the end of the list is stale too: its positions would lead outside the
  // matches.
  if (ix.revision != d.history_revision || ix.indexed > d.matches.size()) {
    ix.by_month.clear();
    ix.indexed = 0;
    ix.revision = d.history_revision;
  }
  for (; ix.indexed < d.matches.size(); ++ix.indexed) {
    ix.by_month[month_of(d.matches[ix.indexed].ended_at)].push_back(ix.indexed);
  }
}

std::string alert_body_by_month(TrackerData& d, const TrackedMatch& match) {
  // Before the lookup, because it adds the match just appended and may clear the map, which would
  // leave `it` dangling.
  update_month_index(d);
  auto it = d.month_index.by_month.find(month_of(match.ended_at));
  return alert_body(match, [&](const auto& visit) {
    if (it == d.month_index.by_month.end()) return;
    for (size_t i : it->second) visit(d.matches[i]);
  });
}

std::string match_end_alert_body(const TrackedMatch& match, const std::vector<TrackedMatch>& matches) {
  return alert_body(match, [&](const auto& visit) {
    for (const auto& m : matches) visit(m);
  });
}

}  // namespace tracker
