#include "tracker/client_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tracker/text_search.h"

namespace tracker {
namespace {

constexpr Needle kLoggerTag{"[UnityCrossThreadLogger]"};

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// A block's lines are mostly indentation and texts, and a game writes thousands of blocks, so a line
// is read sixteen bytes at a time for the few bytes that matter, and only those are looked at: the
// marks that can change what the brace count knows (a quote opens or closes a text, a backslash
// escapes the byte after it inside one, braces open and close objects outside texts), and the opening
// brackets where the game's logger tag may begin.
constexpr bool is_mark(char c) { return c == '"' || c == '\\' || c == '{' || c == '}'; }

// Bit i of `marks` set when byte i is a mark, of `brackets` when it is "[".
struct LineBits {
  uint64_t marks = 0;
  uint64_t brackets = 0;
};

// How many bytes one LineBits covers.
constexpr size_t kWindowBytes = 64;

#if defined(__SSE2__)
struct BlockBits {
  uint32_t marks;
  uint32_t brackets;
};

inline BlockBits bits_in(__m128i bytes) {
  const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  const __m128i open = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('{'));
  const __m128i close = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}'));
  const __m128i marks = _mm_or_si128(_mm_or_si128(quote, backslash), _mm_or_si128(open, close));
  const __m128i brackets = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('['));
  return {static_cast<uint32_t>(_mm_movemask_epi8(marks)), static_cast<uint32_t>(_mm_movemask_epi8(brackets))};
}

inline void add_block(LineBits& bits, const char* at, size_t offset) {
  const BlockBits block = bits_in(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offset)));
  bits.marks |= static_cast<uint64_t>(block.marks) << offset;
  bits.brackets |= static_cast<uint64_t>(block.brackets) << offset;
}

// The bits of the `half` to 2 * `half` bytes at `at`, from one load of `half` bytes at either end (they
// overlap where there are fewer than 2 * `half`); nothing outside the bytes is read.
template <size_t half>
inline LineBits bits_of_two_halves(const char* at, size_t size) {
  uint64_t front = 0;
  uint64_t back = 0;
  std::memcpy(&front, at, half);
  std::memcpy(&back, at + size - half, half);
  const BlockBits both = bits_in(_mm_set_epi64x(static_cast<long long>(back), static_cast<long long>(front)));
  constexpr uint32_t kHalf = (1U << half) - 1;
  auto spread = [&](uint32_t mask) {
    return (mask & kHalf) | (static_cast<uint64_t>((mask >> 8) & kHalf) << (size - half));
  };
  return {spread(both.marks), spread(both.brackets)};
}
#endif

// The bits of the `size` bytes at `at`, at most kWindowBytes.
LineBits bits_of(const char* at, size_t size) {
  LineBits bits;
#if defined(__SSE2__)
  if (size >= 16) {
    size_t offset = 0;
    for (; offset + 16 <= size; offset += 16) add_block(bits, at, offset);
    // The last bytes, in a block that ends with them and overlaps the one before.
    if (offset < size) add_block(bits, at, size - 16);
    return bits;
  }
  if (size >= 8) return bits_of_two_halves<8>(at, size);
  if (size >= 4) return bits_of_two_halves<4>(at, size);
#endif
  for (size_t i = 0; i < size; ++i) {
    if (is_mark(at[i])) bits.marks |= uint64_t{1} << i;
    if (at[i] == '[') bits.brackets |= uint64_t{1} << i;
  }
  return bits;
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

ClientBlock::Scan ClientBlock::scan(std::string_view line) {
  Scan scan;
  // A backslash at the end of a window escapes the next window's first byte, and at the end of a line
  // the next line's.
  bool skip_first = escaped_;
  escaped_ = false;
  for (size_t window = 0; window < line.size(); window += kWindowBytes) {
    const size_t size = std::min(kWindowBytes, line.size() - window);
    const char* const at = line.data() + window;
    LineBits bits = bits_of(at, size);
    for (uint64_t brackets = bits.brackets; brackets != 0 && !scan.cut_off; brackets &= brackets - 1) {
      const auto i = static_cast<size_t>(__builtin_ctzll(brackets));
      scan.cut_off = line.substr(window + i).starts_with(kLoggerTag.text());
    }
    uint64_t marks = bits.marks;
    if (skip_first) marks &= ~uint64_t{1};
    skip_first = false;
    while (marks != 0) {
      const auto i = static_cast<size_t>(__builtin_ctzll(marks));
      marks &= marks - 1;
      const char c = at[i];
      if (in_string_) {
        if (c == '\\') {
          if (i + 1 == size) {
            skip_first = true;
          } else {
            marks &= ~(uint64_t{1} << (i + 1));  // the byte it escapes, whatever it is
          }
        } else if (c == '"') {
          in_string_ = false;
        }
      } else if (c == '"') {
        in_string_ = true;
      } else if (c == '{') {
        ++depth_;
      } else if (c == '}' && depth_ > 0 && --depth_ == 0) {
        scan.closed = true;
        // The windows after this one were not looked at.
        const size_t rest = window + kWindowBytes;
        if (!scan.cut_off && rest < line.size()) {
          scan.cut_off = find_bytes(line.substr(rest), kLoggerTag) != std::string_view::npos;
        }
        return scan;
      }
    }
  }
  escaped_ = skip_first;
  return scan;
}

ClientBlock::Take ClientBlock::take(std::string_view line) {
  if (state_ == State::kExpected) {
    std::string_view opening = skip_blanks(line);
    state_ = State::kIdle;
    if (!opening.starts_with('{') || opening.size() > kMaxClientBlockBytes) return Take::kNotMine;
    depth_ = 0;
    in_string_ = false;
    escaped_ = false;
    if (scan(opening).closed) return Take::kNotMine;
    text_.assign(opening);
    text_ += '\n';
    lines_ = 1;
    state_ = State::kGathering;
    return Take::kTaken;
  }
  if (state_ != State::kGathering) return Take::kNotMine;
  const Scan scanned = scan(line);
  if (scanned.cut_off) {
    clear();
    return Take::kNotMine;
  }
  if (++lines_ > kMaxClientBlockLines || text_.size() + line.size() + 1 > kMaxClientBlockBytes) {
    clear();
    return Take::kTaken;
  }
  text_.append(line);
  text_ += '\n';
  if (!scanned.closed) return Take::kTaken;
  state_ = State::kIdle;
  return Take::kComplete;
}

}  // namespace tracker
