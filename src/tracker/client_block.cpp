#include "tracker/client_block.h"

#include "tracker/text_search.h"

namespace tracker {
namespace {

constexpr Needle kLoggerTag{"[UnityCrossThreadLogger]"};

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

}  // namespace

void ClientBlock::expect() {
  text_.clear();
  state_ = State::kExpected;
}

void ClientBlock::clear() {
  text_.clear();
  state_ = State::kIdle;
}

bool ClientBlock::scan(std::string_view line) {
  for (char c : line) {
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_string_ = false;
      }
    } else if (c == '"') {
      in_string_ = true;
    } else if (c == '{') {
      ++depth_;
    } else if (c == '}' && depth_ > 0 && --depth_ == 0) {
      return true;
    }
  }
  return false;
}

ClientBlock::Take ClientBlock::take(std::string_view line) {
  if (state_ == State::kExpected) {
    std::string_view opening = skip_blanks(line);
    state_ = State::kIdle;
    if (!opening.starts_with('{') || opening.size() > kMaxClientBlockBytes) return Take::kNotMine;
    depth_ = 0;
    in_string_ = false;
    escaped_ = false;
    if (scan(opening)) return Take::kNotMine;
    text_.assign(opening);
    text_ += '\n';
    lines_ = 1;
    state_ = State::kGathering;
    return Take::kTaken;
  }
  if (state_ != State::kGathering) return Take::kNotMine;
  if (find_bytes(line, kLoggerTag) != std::string_view::npos) {
    clear();
    return Take::kNotMine;
  }
  if (++lines_ > kMaxClientBlockLines || text_.size() + line.size() + 1 > kMaxClientBlockBytes) {
    clear();
    return Take::kTaken;
  }
  text_.append(line);
  text_ += '\n';
  if (!scan(line)) return Take::kTaken;
  state_ = State::kIdle;
  return Take::kComplete;
}

}  // namespace tracker
