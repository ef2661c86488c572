#pragma once
// The game client's log, one line at a time, turned into tracker state: identity, rank, courses, the
// match in play and its per-game facts, the local library. Owned and driven by the tracker thread alone;
// the publishers read the public fields between two lines.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "tracker/client_block.h"
#include "tracker/deck_tracker.h"
#include "tracker/game_facts.h"
#include "tracker/match_assembly.h"
#include "tracker/rank_and_courses.h"
#include "tracker/records.h"

namespace simdjson::dom {
class element;
}

namespace tracker {

class PayloadReader;
struct GameStateView;

class LogParser {
 public:
  // An empty parser. `clock` gives the time of room states that carry no timestamp; it must outlive the
  // parser.
  explicit LogParser(platform::Clock& clock = platform::system_clock());
  ~LogParser();
  LogParser(const LogParser&) = delete;
  LogParser& operator=(const LogParser&) = delete;

  // Reads one line of the log (line feed and carriage returns at its end are allowed). Answers the
  // matches this line finished: usually none, never more than one. Never throws; an unusable line is
  // counted in `parse_errors` where that applies and otherwise ignored.
  std::vector<TrackedMatch> feed_line(std::string_view line);

  // Reads one payload (the text from its opening brace on) and runs the branch its markers select.
  std::vector<TrackedMatch> feed_json_payload(std::string_view payload);

  // Forgets the per-match state: pending matches, the current match, the deck tracker, the sideboard,
  // the rules-engine payloads held for the next match, a client message half read and a match put aside
  // by begin_next_log. Identity, rank, season, courses, deck identities, counters and the detailed-logs
  // flag stay.
  void reset_session();

  // The log read so far has ended and the game's next log follows: the game started again (its log was
  // renamed, replaced or cut short), or the previous run's log was read to its end. Forgets the
  // per-match state as reset_session does, except the match in play: a game restarted during a match
  // connects to it again and goes on with it in its new log, so that match is put aside with all that
  // was read of it (its games, deck identity and facts, the library and the sideboard). The first room
  // state of the next log that plays or completes a match settles it: the same match takes it back as
  // if the log had never been broken; another match drops it, as do a reset, another account named in
  // the log, and a later begin_next_log that finds a match in play. Until then it waits, not current:
  // no live match shows it. What is known of the account so far counts as the account the old log
  // named last (name_account).
  void begin_next_log();

  // Creates or refreshes the pending match of `match_id` from the room's reserved players; may learn the
  // local player's name.
  void upsert_pending(const std::string& match_id, uint64_t ts,
                      const std::vector<ReservedPlayer>& players);

  // Stores the rank text; a text different from the stored one marks the live view changed.
  void set_current_rank(const std::string& rank);

  // Takes `id` as the local player's client id. When it is new, every pending match settles its local
  // player and opponent from the reserved players it kept.
  void set_client_id(const std::string& id);

  // The log names the local account `id` in the header of a line from or to the match service
  // ("Match to <id>:", "<id> to Match:"). The log names its account nowhere else but in an
  // authentication reply, and a session of the game may name it only in those headers. When it names
  // another account than the last one, what was learnt while the last account was the one named (its
  // rank text, season, courses, deck identities, screen name and a match put aside) is forgotten; what
  // was learnt since the last line that named it, or since a new log began, stays: the game fetches a
  // newly signed-in account's rank and courses before any line names that account. Then `id` becomes
  // the client id (set_client_id).
  void name_account(std::string_view id);

  // An authentication reply (or its header) signs `id` in. When another account was known, everything
  // learnt of the account before the sign-in is that account's and is forgotten, as in name_account;
  // the same account signing in again keeps it.
  void sign_in(std::string_view id);

  std::optional<uint64_t> last_event_ms;  // Unix ms of the last room state or authentication payload
  std::optional<bool> detailed_logs;      // absent until the game reports its detailed-logs setting
  uint64_t parse_errors = 0;              // payloads that could not be used
  std::optional<std::string> client_id;   // the local player's client id
  std::optional<std::string> local_player;  // the local player's screen name
  std::optional<std::string> current_rank;  // display text of the constructed rank
  std::optional<uint32_t> season_ordinal;   // the constructed season number
  std::map<std::string, CourseInfo> courses;  // event name -> registered deck
  DecksByHash decks_by_hash;  // deck fingerprint -> (deck id, deck name)
  std::optional<std::string> current_match_id;  // the match in play
  std::map<std::string, PendingMatch> pending;   // matches open or seen playing
  DeckTracker deck_tracker;                      // the local library of the current game
  std::vector<uint32_t> sideboard;               // sideboard of the last deck message, one per copy
  bool live_dirty = false;  // the live view changed since the tracker thread last looked

 private:
  std::vector<TrackedMatch> frame_line(std::string_view line);
  std::vector<TrackedMatch> dispatch(std::string_view payload);
  std::vector<TrackedMatch> room_state(const simdjson::dom::element& payload);
  void rules_engine(std::string_view text);
  // Takes an event's deck, from a course summary or the player's choice, for the event's matches and
  // for its fingerprint.
  void learn_course(const std::string& event_name, CourseInfo info);
  // The client's call that sets an event's deck (its payload, from the brace on).
  void deck_choice(std::string_view text);
  // The client's own message that submits the next game's deck (a SubmitDeckResp).
  void client_submitted_deck(std::string_view text);
  // Another account is named: the rank, season, courses and deck identities stamped up to
  // `named_upto_` are the last account's, and so are its screen name and a match put aside.
  void forget_account();
  // A match was put aside by begin_next_log and will not come back: it and its library go.
  void drop_suspended();
  // A room state of `match_id` after a match was put aside: the same match takes it back.
  void settle_suspended(const std::string& match_id);
  void settle_local_player(PendingMatch& match);
  uint64_t payload_time(const simdjson::dom::element& payload);
  // Opens the game that a game state numbers, with the deck submitted for it when there was one (the
  // player's own submission, else the rules engine's request), else with the last game's deck list.
  void open_numbered_game(PendingMatch& match, uint32_t game_number);

  // Rules-engine payloads that came while no match was current. The game may write a match's first
  // rules-engine message (its deck) just before the room state that starts the match, so what came
  // since the last match ended is kept, within a small budget, and read in order once the next match
  // is current. A deck message begins the talk of a new match: what was held before it is dropped.
  void hold(std::string_view text, bool has_deck_message);
  void replay_held();
  void drop_held();

  platform::Clock* clock_;
  std::unique_ptr<PayloadReader> reader_;  // reused parser and padded buffer
  std::unique_ptr<GameStateView> game_state_;  // the game-state message being read, reused
  OpponentRecountMemo opponent_recount_;       // what the last opponent recount read
  std::vector<std::string> held_;              // payloads held for the next match, in log order
  size_t held_bytes_ = 0;                      // their total size
  bool held_overflow_ = false;  // more came than the budget allows: nothing is held until the next start
  bool replaying_ = false;      // the payload read is one held for the match just started

  ClientBlock client_block_;  // the client's message being read over several lines

  // The match in play when the last log ended, put aside until a room state of the next log settles it.
  struct Suspended {
    std::string match_id;
    PendingMatch match;
  };
  std::optional<Suspended> suspended_;

  // Which account the rank, season, courses and deck identities belong to. Every time one of them is
  // learnt it is stamped with the next count of `learnt_`; those stamped up to `named_upto_` were
  // learnt while `client_id` was the account the log named last.
  uint64_t learnt_ = 0;
  uint64_t named_upto_ = 0;
  uint64_t rank_learnt_ = 0;  // the rank text and season
  std::map<std::string, uint64_t> course_learnt_;  // event name -> stamp of its course
  std::map<std::string, uint64_t> deck_learnt_;    // deck fingerprint -> stamp of its identity
};

// The payload's top-level `timestamp` as Unix ms: an integer or a text of digits (one leading "+"
// allowed); values of 10^15 and above are .NET ticks. None for anything else.
std::optional<uint64_t> payload_timestamp_ms(const simdjson::dom::element& payload);

// The decimal number written directly after the first `marker` in `text`; none without the marker, a
// digit, or when it does not fit in 32 bits.
std::optional<uint32_t> extract_u32_after(std::string_view text, std::string_view marker);

}  // namespace tracker
