#pragma once
// The keys of a history line and the fields they fill, in the line's order, read through a field
// reader. Both history line readers (the document reader of record_json.cpp and the quick one) read
// through these, so the two never differ in what a line holds. A reader offers text, unsigned_int,
// optional_text, optional_unsigned, optional_boolean, optional_grp_ids and optional_texts; the games
// between the two halves are each reader's own.

#include "tracker/records.h"

namespace tracker {

template <class Reader>
void read_fields_before_games(Reader& r, TrackedMatch& m) {
  r.text("matchId", m.match_id);
  r.unsigned_int("startedAt", m.started_at);
  r.unsigned_int("endedAt", m.ended_at);
  r.text("eventId", m.event_id);
  r.unsigned_int("bestOf", m.best_of);
  r.optional_text("opponentName", m.opponent_name);
  r.optional_text("opponentPlatform", m.opponent_platform);
  r.unsigned_int("myTeamId", m.my_team_id);
  r.optional_text("myPlayerName", m.my_player_name);
}

template <class Reader>
void read_fields_after_games(Reader& r, TrackedMatch& m) {
  r.text("result", m.result);
  r.optional_text("resultReason", m.result_reason);
  r.optional_text("deckName", m.deck_name);
  r.optional_text("deckId", m.deck_id);
  r.optional_text("deckHash", m.deck_hash);
  r.optional_text("myRank", m.my_rank);
  r.optional_grp_ids("deckMain", m.deck_main);
  r.optional_grp_ids("deckSide", m.deck_side);
  r.optional_unsigned("seasonOrdinal", m.season_ordinal);
  r.optional_grp_ids("opponentSeen", m.opponent_seen);
  r.optional_texts("opponentBasics", m.opponent_basics);
}

template <class Reader>
void read_game_fields(Reader& r, TrackedGame& g) {
  r.optional_unsigned("winningTeamId", g.winning_team_id);
  r.optional_text("reason", g.reason);
  r.optional_boolean("onPlay", g.on_play);
  r.optional_unsigned("mulligans", g.mulligans);
  r.optional_unsigned("firstLandTurn", g.first_land_turn);
}

}  // namespace tracker
