/*
 * Gathers the facts of one match in a PendingMatch and turns them into a TrackedMatch once its
 * results are in. A game opens through a deck message (open_new_game) or a game number
 * (open_numbered_game), and both reset the per-game state in start_game. on_play, mulligans and
 * first_land_turn grow together, so an index means the same game in all three, and finalize_match
 * pairs it with the room's game results. The deck identity is settled from the first game alone; a
 * course's name taken before that is provisional.
 */
#include "tracker/match_assembly.h"

#include "platform/unicode_text.h"
#include "tracker/game_facts.h"
#include "tracker/payload_json.h"
#include "tracker/rank_and_courses.h"

namespace tracker {

namespace {

// A best of three is the longest match the game plays, but a drawn game decides nothing and is played
// again, so a best of three with two draws in it runs to a fifth game. A game number past that is no
// game of the match (a damaged line), and opening every game up to it would only fill the record with
// empty ones.
constexpr uint32_t kMaxGamesPerMatch = 5;

// A new current game: its facts are still to come and the last game's instances are gone.
void start_game(PendingMatch& match) {
  match.on_play.emplace_back();
  // Zero, not unset: this game's mulligans are counted from here. A game passed over in
  // open_numbered_game gets an unset entry, since its count is not known.
  match.mulligans.emplace_back(0);
  match.first_land_turn.emplace_back();
  match.awaiting_play_draw = true;
  match.mulligan_phase = true;
  match.turn.reset();
  // opponent_seen and opponent_basics are not cleared beside it: they gather over the whole match.
  match.game_instances.clear();
  match.library_peak.reset();
  match.submitted_by_client = false;
  match.game_state_seen = false;
  match.first_land_unknown = false;
}

std::optional<std::string> text_member(const payload::element& value, std::string_view key) {
  auto text = payload::as_text(payload::member(value, key));
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace

std::vector<ReservedPlayer> read_reserved_players(const simdjson::dom::element& list) {
  std::vector<ReservedPlayer> players;
  simdjson::dom::array items;
  if (list.get_array().get(items) != simdjson::SUCCESS) return players;
  for (payload::element item : items) {
    ReservedPlayer player;
    player.user_id = text_member(item, "userId").value_or("");
    player.player_name = text_member(item, "playerName");
    player.team_id = payload::as_u32(payload::member(item, "teamId"));
    player.seat_id = payload::as_u32(payload::member(item, "systemSeatId"));
    player.platform_id = text_member(item, "platformId");
    player.event_id = text_member(item, "eventId");
    players.push_back(std::move(player));
  }
  return players;
}

std::vector<ResultEntry> read_result_list(const simdjson::dom::element& list) {
  std::vector<ResultEntry> results;
  simdjson::dom::array items;
  if (list.get_array().get(items) != simdjson::SUCCESS) return results;
  for (payload::element item : items) {
    ResultEntry entry;
    entry.scope = text_member(item, "scope").value_or("");
    entry.winning_team_id = payload::as_u32(payload::member(item, "winningTeamId"));
    entry.reason = text_member(item, "reason");
    entry.result = text_member(item, "result");
    results.push_back(std::move(entry));
  }
  return results;
}

void take_course_identity(PendingMatch& match, const CourseInfo& course) {
  if (match.deck_name) return;
  if (course.deck_hash && match.deck_hash && *course.deck_hash != *match.deck_hash) return;
  match.deck_name = course.deck_name;
  match.deck_id = course.deck_id;
  // Provisional only while the deck in play is unknown; settle_deck_identity compares the
  // fingerprints later. If the course lists deck A and the first deck message brings deck B, the
  // name is dropped; with deck A, or a course that listed none, it is not.
  match.identity_from_course = !match.deck_hash;
  match.course_deck_hash = course.deck_hash;
}

void open_new_game(PendingMatch& match, const std::vector<uint32_t>& deck, const std::vector<uint32_t>& sideboard,
                   const DecksByHash& decks_by_hash) {
  // Has to come before settle_deck_identity, which acts only when on_play holds exactly one game:
  // called first, it would find none for the match's first game.
  start_game(match);
  match.submitted_deck.reset();  // this game came with a deck of its own
  settle_deck_identity(match, deck, sideboard, decks_by_hash);
}

void settle_deck_identity(PendingMatch& match, const std::vector<uint32_t>& deck,
                          const std::vector<uint32_t>& sideboard, const DecksByHash& decks_by_hash) {
  if (match.deck_hash || match.on_play.size() != 1) return;
  // Taken before anything below changes the naming, so that open_numbered_game can put it back.
  match.named_before_deck = PendingMatch::NamedBefore{match.deck_name, match.deck_id, match.identity_from_course,
                                                      match.course_deck_hash};
  std::string hash = fingerprint(deck);
  if (match.identity_from_course && match.course_deck_hash && *match.course_deck_hash != hash) {
    match.deck_name.reset();
    match.deck_id.reset();
  }
  match.identity_from_course = false;
  auto known = decks_by_hash.find(hash);
  if (known != decks_by_hash.end()) {
    match.deck_id = known->second.first;
    if (known->second.second) match.deck_name = known->second.second;
  }
  match.deck_hash = std::move(hash);
  match.deck_main = deck;
  match.deck_side = sideboard;
}

bool open_numbered_game(PendingMatch& match, uint32_t game_number) {
  if (game_number <= match.on_play.size() || game_number > kMaxGamesPerMatch) return false;
  if (!match.on_play.empty() && !match.game_state_seen) {
    // The game in play is the last entry, and the missing ones go in before it, so it keeps its
    // facts and lands on its number. With one game open and game_number 3, in_play is 0 and passed
    // is 3 - 1 - 0 = 2: two empty entries, then the game at index 2.
    const size_t in_play = match.on_play.size() - 1;
    const size_t passed = game_number - 1 - in_play;
    match.on_play.insert(match.on_play.begin() + in_play, passed, std::nullopt);
    match.mulligans.insert(match.mulligans.begin() + in_play, passed, std::nullopt);
    match.first_land_turn.insert(match.first_land_turn.begin() + in_play, passed, std::nullopt);
    if (in_play == 0 && match.named_before_deck) {
      PendingMatch::NamedBefore before = std::move(*match.named_before_deck);
      match.named_before_deck.reset();
      match.deck_name = std::move(before.deck_name);
      match.deck_id = std::move(before.deck_id);
      match.identity_from_course = before.identity_from_course;
      match.course_deck_hash = std::move(before.course_deck_hash);
      // Not filled again for this match: on_play now holds more than one entry, so
      // settle_deck_identity returns at once.
      match.deck_hash.reset();
      match.deck_main.reset();
      match.deck_side.reset();
    }
    return false;
  }
  // Stops one short, since start_game adds the last entry: with one game open and game_number 3, a
  // single empty entry stands for game 2.
  while (match.on_play.size() + 1 < game_number) {
    match.on_play.emplace_back();
    match.mulligans.emplace_back();
    match.first_land_turn.emplace_back();
  }
  start_game(match);
  return true;
}

TrackedMatch finalize_match(const std::string& match_id, const PendingMatch& match, uint64_t ts,
                            const std::vector<ResultEntry>& results) {
  TrackedMatch out;
  std::optional<uint32_t> winner;
  std::optional<std::string> reason;
  std::optional<std::string> result;
  for (const ResultEntry& entry : results) {
    if (entry.scope == "MatchScope_Game") {
      TrackedGame game;
      game.winning_team_id = entry.winning_team_id;
      game.reason = entry.reason;
      out.games.push_back(std::move(game));
    } else if (entry.scope == "MatchScope_Match") {
      winner = entry.winning_team_id;
      reason = entry.reason;
      result = entry.result;
    }
  }
  // The room's results decide how many games the record has. Games opened beyond them are left
  // out, and a result beyond the opened games keeps its winner and reason without these facts.
  for (size_t i = 0; i < out.games.size(); ++i) {
    if (i < match.on_play.size()) out.games[i].on_play = match.on_play[i];
    if (i < match.mulligans.size()) out.games[i].mulligans = match.mulligans[i];
    if (i < match.first_land_turn.size()) out.games[i].first_land_turn = match.first_land_turn[i];
  }
  // A named winner decides first; a draw is looked at only when the winner or the local team is
  // missing. An absent result compares unequal to the draw text and so ends as unknown.
  if (match.my_team_id && winner) {
    out.result = *match.my_team_id == *winner ? "win" : "loss";
  } else if (result == "ResultType_Draw") {
    out.result = "draw";
  } else {
    out.result = "unknown";
  }

  out.match_id = match_id;
  // Zero stands for a start that was not noted; the record then starts and ends at the same time.
  out.started_at = match.started_at == 0 ? ts : match.started_at;
  out.ended_at = ts;
  out.event_id = match.event_id.empty() ? "Unknown" : match.event_id;
  out.best_of = best_of_for_event(out.event_id);
  out.opponent_name = match.opponent_name;
  out.opponent_platform = match.opponent_platform;
  out.my_team_id = match.my_team_id.value_or(0);
  out.my_player_name = match.my_name;
  out.result_reason = reason;
  out.deck_name = match.deck_name;
  out.deck_id = match.deck_id;
  out.deck_hash = match.deck_hash;
  out.my_rank = match.rank_at_start;
  out.deck_main = match.deck_main;
  out.deck_side = match.deck_side;
  out.season_ordinal = match.season_ordinal;
  if (!match.opponent_seen.empty()) out.opponent_seen = expanded_grp_ids(match.opponent_seen);
  if (!match.opponent_basics.empty()) {
    out.opponent_basics = std::vector<std::string>(match.opponent_basics.begin(), match.opponent_basics.end());
  }
  return out;
}

uint8_t best_of_for_event(std::string_view event_id) {
  std::string lower = platform::ascii_lower(event_id);
  if (lower.find("traditional") != std::string::npos) return 3;
  size_t start = 0;
  // The short words count only as a whole piece between underscores: "x_bo3" splits into "x" and
  // "bo3" and answers 3, while "xbo3" answers 1. For the last piece end is the length, so start
  // moves past it and the loop ends.
  while (start <= lower.size()) {
    size_t end = lower.find('_', start);
    if (end == std::string::npos) end = lower.size();
    std::string_view piece = std::string_view(lower).substr(start, end - start);
    if (piece == "bo3" || piece == "trad" || piece == "bestof3") return 3;
    start = end + 1;
  }
  return 1;
}

}  // namespace tracker
