#include "tracker/log_parser.h"

#include <cstring>
#include <memory>
#include <utility>

#include "tracker/game_facts.h"
#include "tracker/game_state_view.h"
#include "tracker/payload_json.h"

namespace tracker {

namespace {

// A payload larger than this is not parsed: the tailer drops unfinished lines of this size anyway, and
// parser memory grows with the largest payload it has read.
constexpr size_t kMaxPayloadBytes = 8 * 1024 * 1024;
constexpr size_t kInitialParserCapacity = 64 * 1024;
// Capacity kept between payloads; a rare larger payload gets its memory back at the next small one.
constexpr size_t kKeptParserCapacity = 1024 * 1024;

constexpr uint64_t kTicksAtUnixEpoch = 621'355'968'000'000'000ULL;
constexpr uint64_t kTicksPerMs = 10'000;
constexpr uint64_t kSmallestTickValue = 1'000'000'000'000'000ULL;  // 10^15: below it, Unix ms

constexpr Needle kDetailedLogs{"DETAILED LOGS: "};
constexpr Needle kLoggerTag{"[UnityCrossThreadLogger]"};
constexpr Needle kMatchTo{"Match to "};

constexpr Needle kRoomStateMarker{"\"matchGameRoomStateChangedEvent\""};
constexpr Needle kAuthMarker{"\"authenticateResponse\""};
constexpr Needle kRulesEngineMarker{"\"greToClientEvent\""};
constexpr Needle kCourseMarker{"\"CourseDeckSummary\""};
constexpr Needle kRankMarker{"\"constructedClass\""};
constexpr Needle kDeckMessageMarker{"\"deckMessage\""};
constexpr Needle kGameStateMarker{"\"gameStateMessage\""};
constexpr Needle kGameObjectsMarker{"\"gameObjects\""};
constexpr Needle kTurnInfoMarker{"\"turnInfo\""};
constexpr Needle kLibraryText{"ZoneType_Library"};
constexpr Needle kGameInfoMarker{"\"gameInfo\""};
constexpr Needle kSubmitDeckMarker{"\"submitDeckReq\""};
constexpr Needle kClientSubmitDeckMarker{"\"submitDeckResp\""};
constexpr Needle kMatchIdMarker{"\"matchID\""};
// The header line of a message the client sends to the match service, written as a block of its own
// on the lines that follow ("… 5F76616E63D581C8 to Match: ClientToGremessage").
constexpr Needle kClientMessageHeader{" to Match: "};
// The client's call that sets the deck an event is played with ("==> EventSetDeckV3 {…}").
constexpr Needle kSetDeckCall{"==> EventSetDeck"};

// What is held for the next match while none is current: its first few rules-engine payloads (the
// deck, the opening game state) fit many times over; more means the payloads belong to no match.
constexpr size_t kMaxHeldPayloads = 8;
constexpr size_t kMaxHeldBytes = 256 * 1024;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trimmed(std::string_view text) {
  text = skip_blanks(text);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An account id as the headers write it: ASCII letters and digits, at least one.
bool is_account_id(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    if (!is_ascii_alnum(c)) return false;
  }
  return true;
}

// The id in front of " to Match: " in the header of a client message ("… PM: 5F76616E to Match: …"):
// the word before it, after the time or the logger's tag. None when that is no account id.
std::optional<std::string_view> sender_id(std::string_view line, size_t header_at) {
  std::string_view before = line.substr(0, header_at);
  size_t start = before.find_last_of(" ]");
  std::string_view id = start == std::string_view::npos ? before : before.substr(start + 1);
  if (!is_account_id(id)) return std::nullopt;
  return id;
}

// Whether a game state of the rules-engine payload `value` names another match than `match_id` in its
// `gameInfo`.
bool names_another_match(const payload::element& value, std::string_view match_id) {
  auto names_other = [&](const payload::element& message) {
    auto id = payload::as_text(payload::path(message, {"gameStateMessage", "gameInfo", "matchID"}));
    return id && *id != match_id;
  };
  if (auto messages = payload::as_list(payload::path(value, {"greToClientEvent", "greToClientMessages"}))) {
    for (payload::element message : *messages) {
      if (names_other(message)) return true;
    }
    return false;
  }
  return names_other(value);
}

}  // namespace

// One reusable DOM parser and one padded input buffer: the log hot path parses without allocating once
// both have grown to the largest payload seen.
class PayloadReader {
 public:
  PayloadReader() { fresh_parser(); }

  // `text` as one JSON value, or none when it is not exactly one (white space around it allowed), is
  // nested too deeply or is too large. The value lives until the next call.
  std::optional<simdjson::dom::element> parse(std::string_view text) {
    if (text.size() > kMaxPayloadBytes) return std::nullopt;
    if (text.size() <= kKeptParserCapacity && capacity_ > kKeptParserCapacity + simdjson::SIMDJSON_PADDING) {
      fresh_parser();
    }
    size_t needed = text.size() + simdjson::SIMDJSON_PADDING;
    if (capacity_ < needed) {
      buffer_ = std::make_unique<char[]>(needed);
      capacity_ = needed;
    }
    std::memcpy(buffer_.get(), text.data(), text.size());
    std::memset(buffer_.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    simdjson::dom::element value;
    if (parser_.parse(buffer_.get(), text.size(), false).get(value) != simdjson::SUCCESS) {
      return std::nullopt;
    }
    return value;
  }

 private:
  void fresh_parser() {
    parser_ = simdjson::dom::parser(kMaxPayloadBytes);
    auto error = parser_.allocate(kInitialParserCapacity, kMaxPayloadDepth);
    (void)error;  // a failed allocation shows up as a failed parse later
    buffer_.reset();
    capacity_ = 0;
  }

  simdjson::dom::parser parser_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
};

LogParser::LogParser(platform::Clock& clock)
    : clock_(&clock), reader_(std::make_unique<PayloadReader>()), game_state_(std::make_unique<GameStateView>()) {}

LogParser::~LogParser() = default;

std::vector<TrackedMatch> LogParser::feed_line(std::string_view line) {
  // No line of the log may stop the tracker: whatever escapes a line (memory exhausted by an absurd
  // payload included) is dropped with that line.
  try {
    return frame_line(line);
  } catch (...) {
    return {};
  }
}

std::vector<TrackedMatch> LogParser::feed_json_payload(std::string_view payload) {
  try {
    return dispatch(payload);
  } catch (...) {
    return {};
  }
}

std::vector<TrackedMatch> LogParser::frame_line(std::string_view line) {
  // NUL bytes around a line are what a crash or a power cut leaves where the game's writes were lost;
  // they belong to no line, so the line after them reads as if they were not there.
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == '\0')) line.remove_suffix(1);
  while (!line.empty() && line.front() == '\0') line.remove_prefix(1);
  if (line.empty()) return {};

  if (client_block_.active()) {
    switch (client_block_.take(line)) {
      case ClientBlock::Take::kTaken:
        return {};
      case ClientBlock::Take::kComplete:
        return dispatch(client_block_.text());
      case ClientBlock::Take::kNotMine:
        break;
    }
  }

  size_t notice = payload::find_text(line, kDetailedLogs);
  if (notice != std::string_view::npos) {
    detailed_logs = skip_blanks(line.substr(notice + kDetailedLogs.size())).starts_with("ENABLED");
    return {};
  }

  if (payload::contains(line, kLoggerTag)) {
    size_t match_to = payload::find_text(line, kMatchTo);
    if (match_to != std::string_view::npos) {
      std::string_view rest = line.substr(match_to + kMatchTo.size());
      size_t colon = rest.find(':');
      if (colon != std::string_view::npos) {
        std::string_view id = trimmed(rest.substr(0, colon));
        if (is_account_id(id)) {
          // The header of an authentication reply is the sign-in itself.
          if (skip_blanks(rest.substr(colon + 1)).starts_with("AuthenticateResponse")) {
            sign_in(id);
          } else {
            name_account(id);
          }
        }
      }
    }
    size_t brace = line.find('{');
    if (brace == std::string_view::npos) {
      size_t header = payload::find_text(line, kClientMessageHeader);
      if (header != std::string_view::npos) {
        if (auto id = sender_id(line, header)) name_account(*id);
        client_block_.expect();
      }
      return {};
    }
    if (payload::contains(line.substr(0, brace), kSetDeckCall)) {
      deck_choice(line.substr(brace));
      return {};
    }
    return dispatch(line.substr(brace));
  }

  std::string_view text = skip_blanks(line);
  if (text.starts_with('{')) return dispatch(text);
  return {};
}

std::vector<TrackedMatch> LogParser::dispatch(std::string_view text) {
  if (payload::contains(text, kRoomStateMarker)) {
    auto value = reader_->parse(text);
    if (!value) {
      ++parse_errors;
      return {};
    }
    std::vector<TrackedMatch> finished = room_state(*value);
    // After the room state is read: replaying reuses the parser that holds its document.
    if (current_match_id) replay_held();
    return finished;
  }

  if (payload::contains(text, kAuthMarker)) {
    auto value = reader_->parse(text);
    if (!value) {
      ++parse_errors;
      return {};
    }
    last_event_ms = payload_time(*value);
    if (auto id = payload::as_text(payload::path(*value, {"authenticateResponse", "clientId"}))) {
      sign_in(*id);
    }
    return {};
  }

  if (payload::contains(text, kRulesEngineMarker)) {
    rules_engine(text);
    return {};
  }

  if (payload::contains(text, kCourseMarker)) {
    auto value = reader_->parse(text);
    if (!value) {
      ++parse_errors;
      return {};
    }
    std::vector<std::pair<std::string, CourseInfo>> found;
    collect_courses(*value, found);
    for (auto& [event_name, info] : found) learn_course(event_name, std::move(info));
    return {};
  }

  if (payload::contains(text, kRankMarker)) {
    auto value = reader_->parse(text);
    if (!value) return {};
    rank_learnt_ = ++learnt_;
    if (auto rank = read_rank(*value, season_ordinal)) set_current_rank(*rank);
    return {};
  }

  if (payload::contains(text, kClientSubmitDeckMarker)) {
    client_submitted_deck(text);
    return {};
  }

  return {};
}

void LogParser::learn_course(const std::string& event_name, CourseInfo info) {
  const uint64_t stamp = ++learnt_;
  if (info.deck_hash) {
    decks_by_hash[*info.deck_hash] = {info.deck_id, info.deck_name};
    deck_learnt_[*info.deck_hash] = stamp;
  }
  course_learnt_[event_name] = stamp;
  courses[event_name] = std::move(info);
}

void LogParser::deck_choice(std::string_view text) {
  auto value = reader_->parse(text);
  if (!value) {
    ++parse_errors;
    return;
  }
  auto request = payload::member(*value, "request");
  if (!request) return;
  // The request is JSON written as a text; the client may also send it as an object.
  std::optional<payload::element> choice = request;
  if (auto written = payload::as_text(*request)) {
    std::string request_text(*written);  // the next parse reuses the memory the text lies in
    choice = reader_->parse(request_text);
    if (!choice) {
      ++parse_errors;
      return;
    }
  }
  if (auto chosen = read_deck_choice(*choice)) learn_course(chosen->first, std::move(chosen->second));
}

void LogParser::client_submitted_deck(std::string_view text) {
  if (!current_match_id) return;
  auto entry = pending.find(*current_match_id);
  if (entry == pending.end()) return;
  auto value = reader_->parse(text);
  if (!value) {
    ++parse_errors;
    return;
  }
  if (auto deck = read_client_submitted_deck(*value)) {
    entry->second.submitted_deck = std::move(deck);
    entry->second.submitted_by_client = true;
  }
}

void LogParser::name_account(std::string_view id) {
  if (client_id && *client_id == id) {
    named_upto_ = learnt_;  // nearly every header line: the account named last
    return;
  }
  if (client_id) forget_account();
  named_upto_ = learnt_;
  set_client_id(std::string(id));
}

void LogParser::sign_in(std::string_view id) {
  named_upto_ = learnt_;
  name_account(id);
}

void LogParser::forget_account() {
  const uint64_t upto = named_upto_;  // a value without a stamp came before any
  auto stamp_of = [](const std::map<std::string, uint64_t>& stamps, const std::string& key) {
    auto found = stamps.find(key);
    return found == stamps.end() ? uint64_t{0} : found->second;
  };
  if (rank_learnt_ <= upto) {
    if (current_rank) live_dirty = true;
    current_rank.reset();
    season_ordinal.reset();
  }
  std::erase_if(courses, [&](const auto& course) { return stamp_of(course_learnt_, course.first) <= upto; });
  std::erase_if(decks_by_hash, [&](const auto& deck) { return stamp_of(deck_learnt_, deck.first) <= upto; });
  std::erase_if(course_learnt_, [&](const auto& stamp) { return stamp.second <= upto; });
  std::erase_if(deck_learnt_, [&](const auto& stamp) { return stamp.second <= upto; });
  local_player.reset();
  drop_suspended();
}

std::vector<TrackedMatch> LogParser::room_state(const simdjson::dom::element& payload) {
  uint64_t ts = payload_time(payload);
  last_event_ms = ts;

  auto room = payload::path(payload, {"matchGameRoomStateChangedEvent", "gameRoomInfo"});
  auto config = room ? payload::member(*room, "gameRoomConfig") : std::nullopt;
  auto match_id = payload::as_text(config ? payload::member(*config, "matchId") : std::nullopt);
  if (!match_id) {
    ++parse_errors;
    return {};
  }
  std::string id(*match_id);
  std::string_view state = payload::as_text(payload::member(*room, "stateType")).value_or("");
  std::vector<ReservedPlayer> players;
  if (auto list = payload::member(*config, "reservedPlayers")) players = read_reserved_players(*list);

  const bool playing = state == "MatchGameRoomStateType_Playing";
  if (!playing && state != "MatchGameRoomStateType_MatchCompleted") return {};
  if (suspended_) settle_suspended(id);

  if (playing) {
    upsert_pending(id, ts, players);
    current_match_id = id;
    live_dirty = true;
    return {};
  }

  upsert_pending(id, ts, players);
  if (current_match_id == id) current_match_id.reset();
  drop_held();  // what came before this end belonged to this match, not to the next
  deck_tracker.clear();
  sideboard.clear();
  live_dirty = true;
  auto entry = pending.extract(id);
  std::vector<ResultEntry> results;
  if (auto list = payload::path(*room, {"finalMatchResult", "resultList"})) results = read_result_list(*list);
  std::vector<TrackedMatch> finished;
  finished.push_back(finalize_match(id, entry.mapped(), ts, results));
  return finished;
}

void LogParser::rules_engine(std::string_view text) {
  bool has_deck_message = payload::contains(text, kDeckMessageMarker);
  bool has_game_state = payload::contains(text, kGameStateMarker);
  bool has_submitted_deck = payload::contains(text, kSubmitDeckMarker);
  // The turn-1 scan reads the whole text; its answer is wanted only to keep a payload that has none of
  // the markers, or by a match still waiting to learn who played first, so it runs only then.
  std::optional<uint32_t> turn1_active;
  bool scanned = false;
  if (!has_deck_message && !has_game_state && !has_submitted_deck) {
    turn1_active = find_turn1_active_player(text);
    scanned = true;
    if (!turn1_active) return;
  }
  if (!current_match_id) {
    hold(text, has_deck_message);
    return;
  }

  auto entry = pending.find(*current_match_id);
  PendingMatch* match = entry == pending.end() ? nullptr : &entry->second;
  const bool seat_known = match != nullptr && match->my_seat_id.has_value();
  const uint32_t seat = seat_known ? *match->my_seat_id : 0;

  std::optional<simdjson::dom::element> value;
  bool parsed = false;
  auto parse_once = [&]() {
    if (!parsed) {
      value = reader_->parse(text);
      parsed = true;
    }
    return value.has_value();
  };

  // Held since the last match ended, it may still be a late line of that match.
  if (replaying_ && payload::contains(text, kMatchIdMarker) && parse_once() &&
      names_another_match(*value, *current_match_id)) {
    return;
  }

  if (has_deck_message || has_submitted_deck) {
    if (!parse_once()) {
      ++parse_errors;
    } else {
      if (auto deck = has_deck_message ? find_deck_message(*value) : std::nullopt) {
        deck_tracker.load_deck(deck->deck);
        sideboard = deck->sideboard;
        live_dirty = true;
        if (match && !match->on_play.empty() && (match->numbered_games || !match->game_state_seen)) {
          // The rules engine sends the deck again when the client reconnects. Where the log numbers
          // the games, the number of the states that follow says which game this is: the one in
          // play, counted again from those states, or the next, which its number opens. Before any
          // state of the game in play it is that game's deck sent again.
          settle_deck_identity(*match, deck->deck, deck->sideboard, decks_by_hash);
        } else if (match) {
          open_new_game(*match, deck->deck, deck->sideboard, decks_by_hash);
        }
      }
      // The rules engine asks with the deck from before sideboarding: it stands in for the list the
      // player submits only while the log has none.
      if (auto deck = has_submitted_deck ? find_submitted_deck(*value) : std::nullopt) {
        if (match && !match->submitted_by_client) match->submitted_deck = std::move(deck);
      }
    }
  }

  // Any of the markers will do; the game writes the turn info near the start of a game state and the
  // card objects near its end, so the turn info is looked for first. The game number alone is enough
  // to open the next game.
  if (seat_known && has_game_state &&
      (payload::contains(text, kTurnInfoMarker) || payload::contains(text, kGameObjectsMarker) ||
       payload::contains(text, kLibraryText) || payload::contains(text, kGameInfoMarker)) &&
      parse_once()) {
    std::optional<uint32_t> library_before = deck_tracker.library_size;
    bool changed = false;
    GameStateView& view = *game_state_;
    auto process = [&](const simdjson::dom::element& game_state) {
      read_game_state(game_state, view);
      if (match && view.game_number.value_or(0) > 0) {
        match->numbered_games = true;
        // A late state of an earlier game tells nothing about the game in play.
        if (*view.game_number < match->on_play.size()) return;
        open_numbered_game(*match, *view.game_number);
      }
      changed |= deck_tracker.apply_game_state(view, seat);
      if (!match) return;
      changed |= note_turn_number(*match, view);
      changed |= note_game_in_progress(*match, view);
      changed |= note_opponent_cards(deck_tracker, *match, view, seat, &opponent_recount_);
      changed |= note_first_land(deck_tracker.zone_types, *match, view, seat);
      match->game_state_seen = true;
    };
    if (auto messages = payload::as_list(payload::path(*value, {"greToClientEvent", "greToClientMessages"}))) {
      for (payload::element message : *messages) {
        if (auto game_state = payload::member(message, "gameStateMessage")) process(*game_state);
      }
    } else if (auto game_state = payload::member(*value, "gameStateMessage")) {
      process(*game_state);
    }
    bool mulligan = match && apply_mulligan_rule(*match, library_before, deck_tracker.library_size);
    if (mulligan || changed) live_dirty = true;
  }

  if (match && match->awaiting_play_draw) {
    if (!scanned) turn1_active = find_turn1_active_player(text);
    if (turn1_active && apply_play_or_draw(*match, *turn1_active)) live_dirty = true;
  }
}

void LogParser::open_numbered_game(PendingMatch& match, uint32_t game_number) {
  if (!tracker::open_numbered_game(match, game_number)) return;
  if (std::optional<DeckMessage> deck = std::exchange(match.submitted_deck, std::nullopt)) {
    deck_tracker.load_deck(deck->deck);
    sideboard = std::move(deck->sideboard);
  } else {
    deck_tracker.restart_with_same_deck();
  }
  live_dirty = true;
}

void LogParser::hold(std::string_view text, bool has_deck_message) {
  if (has_deck_message) drop_held();
  if (held_overflow_) return;
  if (held_.size() == kMaxHeldPayloads || held_bytes_ + text.size() > kMaxHeldBytes) {
    drop_held();
    held_overflow_ = true;
    return;
  }
  held_.emplace_back(text);
  held_bytes_ += text.size();
}

void LogParser::replay_held() {
  std::vector<std::string> held = std::move(held_);
  drop_held();
  replaying_ = true;
  struct EndReplay {
    bool& replaying;
    ~EndReplay() { replaying = false; }
  } end_replay{replaying_};
  for (const std::string& text : held) rules_engine(text);
}

void LogParser::drop_held() {
  held_.clear();
  held_bytes_ = 0;
  held_overflow_ = false;
}

void LogParser::reset_session() {
  current_match_id.reset();
  pending.clear();
  deck_tracker.clear();
  sideboard.clear();
  drop_held();
  client_block_.clear();
  suspended_.reset();
  live_dirty = true;
}

void LogParser::begin_next_log() {
  if (current_match_id) {
    auto in_play = pending.extract(*current_match_id);
    if (!in_play.empty()) suspended_ = Suspended{std::move(in_play.key()), std::move(in_play.mapped())};
  }
  // The library and the sideboard are the match's put aside, when there is one.
  if (!suspended_) {
    deck_tracker.clear();
    sideboard.clear();
  }
  current_match_id.reset();
  pending.clear();
  drop_held();
  client_block_.clear();
  named_upto_ = learnt_;
  live_dirty = true;
}

void LogParser::drop_suspended() {
  if (!suspended_) return;
  suspended_.reset();
  deck_tracker.clear();
  sideboard.clear();
}

void LogParser::settle_suspended(const std::string& match_id) {
  if (suspended_->match_id != match_id) {
    drop_suspended();
    return;
  }
  pending.insert_or_assign(match_id, std::move(suspended_->match));
  suspended_.reset();
}

void LogParser::upsert_pending(const std::string& match_id, uint64_t ts,
                               const std::vector<ReservedPlayer>& players) {
  auto [entry, created] = pending.try_emplace(match_id);
  PendingMatch& match = entry->second;
  if (created) {
    match.rank_at_start = current_rank;
    match.season_ordinal = season_ordinal;
    match.started_at = ts;
  }
  if (!players.empty()) match.reserved_players = players;

  for (const ReservedPlayer& player : players) {
    if (player.event_id && match.event_id.empty()) match.event_id = *player.event_id;
    if (client_id && player.user_id == *client_id) {
      match.my_team_id = player.team_id;
      match.my_seat_id = player.seat_id;
      match.my_name = player.player_name;
      if (player.player_name) local_player = player.player_name;
    } else if (!match.opponent_name) {
      match.opponent_name = player.player_name;
      match.opponent_platform = player.platform_id;
      match.opponent_user_id = player.user_id;
    }
  }
  settle_local_player(match);

  if (!match.deck_name && !match.event_id.empty()) {
    auto course = courses.find(match.event_id);
    if (course != courses.end()) take_course_identity(match, course->second);
  }
}

void LogParser::settle_local_player(PendingMatch& match) {
  if (!client_id) return;
  const std::string& me = *client_id;
  for (const ReservedPlayer& player : match.reserved_players) {
    if (player.user_id != me) continue;
    match.my_team_id = player.team_id;
    match.my_seat_id = player.seat_id;
    match.my_name = player.player_name;
    if (player.player_name) local_player = player.player_name;
    break;
  }
  // Before the local id was known the first named player was taken as the opponent; when that was the
  // local player, the opponent is the first other named player.
  if (match.opponent_user_id != me) return;
  match.opponent_name.reset();
  match.opponent_platform.reset();
  match.opponent_user_id.reset();
  for (const ReservedPlayer& player : match.reserved_players) {
    if (player.user_id == me || !player.player_name) continue;
    match.opponent_name = player.player_name;
    match.opponent_platform = player.platform_id;
    match.opponent_user_id = player.user_id;
    break;
  }
}

void LogParser::set_current_rank(const std::string& rank) {
  if (current_rank == rank) return;
  current_rank = rank;
  live_dirty = true;
}

void LogParser::set_client_id(const std::string& id) {
  if (client_id == id) return;
  client_id = id;
  for (auto& [match_id, match] : pending) settle_local_player(match);
}

uint64_t LogParser::payload_time(const simdjson::dom::element& payload) {
  if (auto ts = payload_timestamp_ms(payload)) return *ts;
  return clock_->now_unix_ms();
}

std::optional<uint64_t> payload_timestamp_ms(const simdjson::dom::element& payload) {
  auto stamp = payload::member(payload, "timestamp");
  if (!stamp) return std::nullopt;
  std::optional<uint64_t> value = payload::as_u64(*stamp);
  if (!value) {
    auto text = payload::as_text(*stamp);
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      uint64_t d = static_cast<uint64_t>(c - '0');
      if (v > (UINT64_MAX - d) / 10) return std::nullopt;
      v = v * 10 + d;
    }
    value = v;
  }
  if (*value < kSmallestTickValue) return value;
  if (*value < kTicksAtUnixEpoch) return 0;
  return (*value - kTicksAtUnixEpoch) / kTicksPerMs;
}

std::optional<uint32_t> extract_u32_after(std::string_view text, std::string_view marker) {
  size_t at = payload::find_text(text, marker);
  if (at == std::string_view::npos) return std::nullopt;
  uint64_t v = 0;
  size_t digits = 0;
  for (size_t i = at + marker.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    if (v > UINT32_MAX) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<uint32_t>(v);
}

}  // namespace tracker
