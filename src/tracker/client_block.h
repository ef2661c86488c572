#pragma once
// The client's own messages to the match service. Unlike the rules engine's payloads, which the game
// writes on one line, the client writes its messages as pretty-printed JSON over many lines after a
// header line ("[UnityCrossThreadLogger]… 5F76616E63D581C8 to Match: ClientToGremessage"). This puts
// the lines of one such block back together so that it can be read as one payload.
//
// A block is bounded: one that does not close within kMaxClientBlockLines lines or kMaxClientBlockBytes
// bytes (a cut-off write, or a header followed by something else) is dropped, and the lines after it
// are read as ordinary lines. Outside a block a line costs one test of a flag.

#include <cstddef>
#include <string>
#include <string_view>

namespace tracker {

// A client message is a few dozen lines; a submitted deck adds one line per card, so a 250-card list
// with its sideboard still fits several times over.
inline constexpr size_t kMaxClientBlockLines = 2048;
inline constexpr size_t kMaxClientBlockBytes = 64 * 1024;

class ClientBlock {
 public:
  // What became of a line offered to the block.
  enum class Take {
    kNotMine,   // no block takes it: the caller reads the line as usual
    kTaken,     // the line is part of an unfinished block
    kComplete,  // the line closed the block: `text()` holds it whole
  };

  // A header line was read: the line after it may open a block. Forgets any unfinished block.
  void expect();

  // Whether a block is expected or being gathered; while not, `take` need not be called.
  bool active() const { return state_ != State::kIdle; }

  // Offers the next line (without its line end). The line that follows a header opens a block when it
  // begins, after white space, with "{" that it does not close itself (a payload written whole on one
  // line is left to the caller, which reads it as any other). A line of the game's logger inside a
  // block means the block was cut off: it is dropped and the line left to the caller.
  Take take(std::string_view line);

  // The block the last `take` completed, its lines joined by line feeds; valid until the next call.
  std::string_view text() const { return text_; }

  // Forgets the block expected or half gathered (the log it came from is gone).
  void clear();

 private:
  enum class State { kIdle, kExpected, kGathering };

  // What one line told the brace count.
  struct Scan {
    bool closed = false;   // the outermost brace closed in it
    bool cut_off = false;  // it holds the game's logger tag: the block was cut off before it
  };

  // Follows the braces of `line` outside strings up to where the outermost one closes, and looks for
  // the logger tag anywhere in it.
  Scan scan(std::string_view line);

  State state_ = State::kIdle;
  std::string text_;       // the lines gathered so far
  size_t lines_ = 0;       // how many
  size_t depth_ = 0;       // braces open outside strings
  bool in_string_ = false;  // inside a JSON string at the end of the last line
  bool escaped_ = false;    // the last character read was the backslash of an escape
};

}  // namespace tracker
