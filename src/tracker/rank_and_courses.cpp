/*
 * Turns parsed log payloads into display text and plain deck records for the tracker. Courses and
 * deck messages are found by recursive walks that share a depth limit and a sorted member order,
 * so the same payload gives the same result in the same order. The other readers take fixed keys
 * from the value they are handed. Card lists end as one id per copy, and a course's main deck is
 * reduced further to a hash of those ids. Missing or mistyped values drop the field or the result
 * and are not reported as errors.
 */
#include "tracker/rank_and_courses.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/unicode_text.h"
#include "tracker/payload_json.h"

namespace tracker {

namespace {

// A course deck listing more copies than this is not a deck; it gets no fingerprint rather than an
// expansion that would exhaust memory.
constexpr uint64_t kMaxDeckCopies = 10000;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into `text`, so it lives no longer than the text it was cut from. An all-blank
// text comes back empty, which `course_info` takes as no name.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The members of an object in ascending byte order of their keys.
std::vector<std::pair<std::string_view, payload::element>> sorted_members(const simdjson::dom::object& object) {
  std::vector<std::pair<std::string_view, payload::element>> members;
  // Keys and values still refer to the parsed document, which must outlive the returned list.
  for (auto field : object) members.emplace_back(field.key, field.value);
  // The stable sort keeps members with the same key in document order, so repeated keys cannot
  // make the walk's order vary.
  std::stable_sort(members.begin(), members.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return members;
}

// The main deck of a course, one entry per copy; none when it is absurdly large.
std::optional<std::vector<uint32_t>> expand_main_deck(const simdjson::dom::array& items) {
  std::vector<std::pair<uint32_t, uint64_t>> entries;
  uint64_t copies = 0;
  for (payload::element item : items) {
    // An entry without a usable `cardId` still counts, as copies of card 0; one without a usable
    // `quantity` adds no copies.
    uint32_t card = payload::as_u32(payload::member(item, "cardId")).value_or(0);
    uint64_t quantity = payload::as_u64(payload::member(item, "quantity")).value_or(0);
    // Compared by subtraction because `copies + quantity` could wrap for a huge quantity. `copies`
    // never exceeds the limit, so the difference cannot go below zero: at 9990 copies, a quantity
    // of 10 passes and 11 gives up the whole deck.
    if (quantity > kMaxDeckCopies - copies) return std::nullopt;
    copies += quantity;
    entries.emplace_back(card, quantity);
  }
  std::vector<uint32_t> deck;
  // Memory is taken only once the total is known to be within the limit. Entries (7, 2) and (9, 1)
  // become 7, 7, 9.
  deck.reserve(copies);
  for (const auto& [card, quantity] : entries) deck.insert(deck.end(), quantity, card);
  return deck;
}

// A registered deck from its summary (`DeckId`, `Name`) and its main deck list, when there is one.
CourseInfo course_info(const payload::element& summary, const std::optional<payload::element>& main_deck) {
  CourseInfo info;
  if (auto id = payload::as_text(payload::member(summary, "DeckId"))) info.deck_id = std::string(*id);
  if (auto name = payload::as_text(payload::member(summary, "Name"))) {
    std::string_view clean = trimmed(*name);
    if (!clean.empty()) info.deck_name = std::string(clean);
  }
  // An empty list is still a deck and hashes to "cbf29ce484222325", the untouched starting value.
  // Only a missing list or an oversized deck leaves the hash absent.
  if (auto main = payload::as_list(main_deck)) {
    if (auto deck = expand_main_deck(*main)) info.deck_hash = fingerprint(*deck);
  }
  return info;
}

// The outermost value has depth 0, so values at depth 128 are still looked at and those at 129 are
// not. Lists count as levels too.
void collect_courses_at(const payload::element& value, size_t depth,
                        std::vector<std::pair<std::string, CourseInfo>>& out) {
  if (depth > kMaxPayloadDepth) return;
  simdjson::dom::array list;
  if (value.get_array().get(list) == simdjson::SUCCESS) {
    for (payload::element item : list) collect_courses_at(item, depth + 1, out);
    return;
  }
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return;

  auto event_name = payload::as_text(payload::member(value, "InternalEventName"));
  auto summary = payload::member(value, "CourseDeckSummary");
  // A match does not end the walk: the course's own members are searched next. An event found
  // twice is appended twice.
  if (event_name && summary && summary->is_object()) {
    out.emplace_back(std::string(*event_name), course_info(*summary, payload::path(value, {"CourseDeck", "MainDeck"})));
  }
  for (const auto& [key, member] : sorted_members(object)) collect_courses_at(member, depth + 1, out);
}

// The object that holds a deck's `deckCards` and `sideboardCards` inside `object`, when it is one of
// the kind searched for.
using DeckHolder = std::optional<payload::element> (*)(const payload::element& object);

std::optional<payload::element> deck_message_holder(const payload::element& object) {
  return payload::member(object, "deckMessage");
}

std::optional<payload::element> submitted_deck_holder(const payload::element& object) {
  return payload::path(object, {"submitDeckReq", "deck"});
}

// An object is tested before its members, so the outermost match on a path wins. The first hit
// ends every level of the recursion.
std::optional<DeckMessage> find_deck_at(const payload::element& value, DeckHolder holder, size_t depth) {
  if (depth > kMaxPayloadDepth) return std::nullopt;
  simdjson::dom::array list;
  if (value.get_array().get(list) == simdjson::SUCCESS) {
    for (payload::element item : list) {
      if (auto found = find_deck_at(item, holder, depth + 1)) return found;
    }
    return std::nullopt;
  }
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  if (auto message = holder(value)) {
    auto cards = payload::member(*message, "deckCards");
    // A holder without a `deckCards` list is no match, and the search goes on into the object's
    // members.
    if (cards && cards->is_array()) {
      DeckMessage found;
      found.deck = deck_message_ids(*cards);
      if (auto side = payload::member(*message, "sideboardCards")) found.sideboard = deck_message_ids(*side);
      return found;
    }
  }
  for (const auto& [key, member] : sorted_members(object)) {
    if (auto found = find_deck_at(member, holder, depth + 1)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_rank(const simdjson::dom::element& payload,
                                     std::optional<uint32_t>& season_ordinal) {
  // Done before the class is checked, since a payload without a rank may still carry the season.
  // Without a season the caller's value stays as it was.
  if (auto season = payload::as_u32(payload::member(payload, "constructedSeasonOrdinal"))) {
    season_ordinal = season;
  }
  auto rank_class = payload::as_text(payload::member(payload, "constructedClass"));
  if (!rank_class || rank_class->empty()) return std::nullopt;

  if (platform::ascii_iequals(*rank_class, "mythic")) {
    auto place = payload::as_u64(payload::member(payload, "constructedLeaderboardPlace"));
    // A leaderboard place wins over a percentile; place 0 counts as none.
    if (place && *place != 0) return "Mythic #" + std::to_string(*place);
    double percentile = 0;
    auto pct = payload::member(payload, "constructedPercentile");
    if (pct && pct->is_number() && pct->get_double().get(percentile) == simdjson::SUCCESS &&
        percentile > 0 && percentile <= 100) {
      // to_chars, not printf: the desktop toolkit switches the process to the user's locale, which
      // would write "12,3" where the rank text needs "12.3". Both round the exact binary value to the
      // nearest tenth, an exact tie to the even digit.
      char digits[32];
      // The range check above keeps the text to five characters at most ("100.0"), so the buffer
      // cannot run out.
      auto written = std::to_chars(digits, digits + sizeof digits, percentile, std::chars_format::fixed, 1);
      return "Mythic " + std::string(digits, written.ptr) + "%";
    }
    return std::string("Mythic");
  }

  auto level = payload::as_u64(payload::member(payload, "constructedLevel"));
  // Level 0 or no level leaves the class alone, spelled as the payload has it.
  if (level && *level != 0) return std::string(*rank_class) + " " + std::to_string(*level);
  return std::string(*rank_class);
}

void collect_courses(const simdjson::dom::element& value,
                     std::vector<std::pair<std::string, CourseInfo>>& out) {
  collect_courses_at(value, 0, out);
}

std::optional<DeckMessage> find_deck_message(const simdjson::dom::element& value) {
  return find_deck_at(value, deck_message_holder, 0);
}

std::optional<DeckMessage> find_submitted_deck(const simdjson::dom::element& value) {
  return find_deck_at(value, submitted_deck_holder, 0);
}

std::optional<DeckMessage> read_client_submitted_deck(const simdjson::dom::element& message) {
  auto body = payload::member(message, "payload");
  // A missing `type` compares unequal to the literal, so it is refused like a wrong one.
  if (!body || payload::as_text(payload::member(*body, "type")) != "ClientMessageType_SubmitDeckResp") {
    return std::nullopt;
  }
  auto deck = payload::path(*body, {"submitDeckResp", "deck"});
  auto cards = deck ? payload::member(*deck, "deckCards") : std::nullopt;
  if (!cards || !cards->is_array()) return std::nullopt;
  DeckMessage submitted;
  submitted.deck = deck_message_ids(*cards);
  if (auto side = payload::member(*deck, "sideboardCards")) submitted.sideboard = deck_message_ids(*side);
  return submitted;
}

std::optional<std::pair<std::string, CourseInfo>> read_deck_choice(const simdjson::dom::element& request) {
  auto event_name = payload::as_text(payload::member(request, "EventName"));
  auto summary = payload::member(request, "Summary");
  if (!event_name || !summary || !summary->is_object()) return std::nullopt;
  return std::pair{std::string(*event_name), course_info(*summary, payload::path(request, {"Deck", "MainDeck"}))};
}

std::vector<uint32_t> deck_message_ids(const simdjson::dom::element& list) {
  std::vector<uint32_t> ids;
  simdjson::dom::array items;
  if (list.get_array().get(items) != simdjson::SUCCESS) return ids;
  for (payload::element item : items) {
    if (auto id = payload::as_u32(item)) ids.push_back(*id);
  }
  return ids;
}

std::string fingerprint(const std::vector<uint32_t>& grp_ids) {
  constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
  constexpr uint64_t kPrime = 0x100000001b3ULL;
  std::vector<uint32_t> sorted = grp_ids;
  // Sorting a copy makes the hash independent of list order: 3, 1 and 1, 3 agree, while 1, 1 and 1
  // differ.
  std::sort(sorted.begin(), sorted.end());
  uint64_t h = kOffsetBasis;
  for (uint32_t grp : sorted) {
    for (int byte = 0; byte < 4; ++byte) {
      // Shifting takes the lowest byte first on any machine: 0x0102 is fed as 02, 01, 00, 00. The
      // multiplication wraps at 64 bits, as the hash needs.
      h ^= (grp >> (8 * byte)) & 0xffU;
      h *= kPrime;
    }
  }
  // Sixteen digits and the terminator; zero padding keeps the length fixed for small hashes.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return std::string(text, 16);
}

}  // namespace tracker
