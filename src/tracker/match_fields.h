#pragma once
// The keys of a history line and the fields they fill, in the line's order: the one list that the two
// history line readers (the document reader of record_json.cpp and the quick one) and the two writers
// (the document of record_json.cpp and the direct text of match_json_text.cpp) go through, so that none
// of them differs in what a line holds or in the order of its keys.
//
// A visitor offers text, unsigned_int, optional_text, optional_unsigned, optional_boolean,
// optional_grp_ids and optional_texts, each taking the key and the field (a reader fills it, a writer
// writes it: `Match` and `Game` are const for writers). The "games" between the two halves are each
// visitor's own.

#include "tracker/records.h"

namespace tracker {

template <class Visitor, class Match>
void visit_fields_before_games(Visitor& v, Match& m) {
  v.text("matchId", m.match_id);
  v.unsigned_int("startedAt", m.started_at);
  v.unsigned_int("endedAt", m.ended_at);
  v.text("eventId", m.event_id);
  v.unsigned_int("bestOf", m.best_of);
  v.optional_text("opponentName", m.opponent_name);
  v.optional_text("opponentPlatform", m.opponent_platform);
  v.unsigned_int("myTeamId", m.my_team_id);
  v.optional_text("myPlayerName", m.my_player_name);
}

template <class Visitor, class Match>
void visit_fields_after_games(Visitor& v, Match& m) {
  v.text("result", m.result);
  v.optional_text("resultReason", m.result_reason);
  v.optional_text("deckName", m.deck_name);
  v.optional_text("deckId", m.deck_id);
  v.optional_text("deckHash", m.deck_hash);
  v.optional_text("myRank", m.my_rank);
  v.optional_grp_ids("deckMain", m.deck_main);
  v.optional_grp_ids("deckSide", m.deck_side);
  v.optional_unsigned("seasonOrdinal", m.season_ordinal);
  v.optional_grp_ids("opponentSeen", m.opponent_seen);
  v.optional_texts("opponentBasics", m.opponent_basics);
}

template <class Visitor, class Game>
void visit_game_fields(Visitor& v, Game& g) {
  v.optional_unsigned("winningTeamId", g.winning_team_id);
  v.optional_text("reason", g.reason);
  v.optional_boolean("onPlay", g.on_play);
  v.optional_unsigned("mulligans", g.mulligans);
  v.optional_unsigned("firstLandTurn", g.first_land_turn);
}

}  // namespace tracker
