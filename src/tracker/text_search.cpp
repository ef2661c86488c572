#include "tracker/text_search.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MLG_TEXT_SEARCH_X86 1
#endif

namespace tracker {
namespace {

const char* scalar_search(const char* at, size_t length, const Needle& needle) {
  return static_cast<const char*>(memmem(at, length, needle.text().data(), needle.size()));
}

#ifdef MLG_TEXT_SEARCH_X86

struct Probe {
  size_t first;
  size_t second;
};

// The last positions, fewer than a block: the probe bytes first, then the whole needle.
const char* tail_search(const char* at, size_t length, std::string_view needle, Probe probe) {
  for (size_t i = 0; i + needle.size() <= length; ++i) {
    if (at[i + probe.first] == needle[probe.first] && at[i + probe.second] == needle[probe.second] &&
        std::memcmp(at + i, needle.data(), needle.size()) == 0) {
      return at + i;
    }
  }
  return nullptr;
}

// Each search tests the needle at `width` positions per block: the probe bytes of all of them are
// compared at once, and only positions where both match are compared in full. A block at i reads up to
// i + width - 1 + k - 1.
inline const char* check_candidates(const char* block, uint64_t mask, std::string_view needle) {
  while (mask != 0) {
    const auto bit = static_cast<unsigned>(__builtin_ctzll(mask));
    if (std::memcmp(block + bit, needle.data(), needle.size()) == 0) return block + bit;
    mask &= mask - 1;
  }
  return nullptr;
}

__attribute__((target("avx512f,avx512bw"))) const char* search_avx512(const char* text, size_t length,
                                                                      const Needle& marker) {
  const std::string_view needle = marker.text();
  const Probe probe{marker.first_probe(), marker.second_probe()};
  const __m512i first = _mm512_set1_epi8(needle[probe.first]);
  const __m512i second = _mm512_set1_epi8(needle[probe.second]);
  constexpr size_t kWidth = 64;
  const size_t positions = length - needle.size() + 1;  // the caller made sure the needle fits
  size_t i = 0;
  for (; i + kWidth <= positions; i += kWidth) {
    const __m512i a = _mm512_loadu_si512(text + i + probe.first);
    const __m512i b = _mm512_loadu_si512(text + i + probe.second);
    const uint64_t mask = _mm512_cmpeq_epi8_mask(a, first) & _mm512_cmpeq_epi8_mask(b, second);
    if (mask == 0) continue;
    if (const char* hit = check_candidates(text + i, mask, needle)) return hit;
  }
  if (i == positions) return nullptr;
  // The last positions in one masked block: the masked-out bytes are not read, so nothing past the
  // text is touched.
  const __mmask64 live = (uint64_t{1} << (positions - i)) - 1;
  const __m512i a = _mm512_maskz_loadu_epi8(live, text + i + probe.first);
  const __m512i b = _mm512_maskz_loadu_epi8(live, text + i + probe.second);
  const uint64_t mask =
      _mm512_mask_cmpeq_epi8_mask(live, a, first) & _mm512_mask_cmpeq_epi8_mask(live, b, second);
  return check_candidates(text + i, mask, needle);
}

// The 32 positions from `i` on: the probe bytes of all of them are compared at once.
__attribute__((target("avx2"))) inline const char* avx2_block_at(const char* text, size_t i, std::string_view needle,
                                                                  Probe probe) {
  const __m256i first = _mm256_set1_epi8(needle[probe.first]);
  const __m256i second = _mm256_set1_epi8(needle[probe.second]);
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + probe.first));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + probe.second));
  const auto mask = static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second))));
  return mask == 0 ? nullptr : check_candidates(text + i, mask, needle);
}

// The same for 16 positions, for a text too short for one block of 32.
__attribute__((target("avx2"))) inline const char* avx2_half_block_at(const char* text, size_t i,
                                                                       std::string_view needle, Probe probe) {
  const __m128i first = _mm_set1_epi8(needle[probe.first]);
  const __m128i second = _mm_set1_epi8(needle[probe.second]);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + probe.first));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + probe.second));
  const auto mask =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
  return mask == 0 ? nullptr : check_candidates(text + i, mask, needle);
}

__attribute__((target("avx2"))) const char* search_avx2(const char* text, size_t length, const Needle& marker) {
  const std::string_view needle = marker.text();
  const Probe probe{marker.first_probe(), marker.second_probe()};
  constexpr size_t kWidth = 32;
  constexpr size_t kHalfWidth = 16;
  const size_t positions = length - needle.size() + 1;
  size_t i = 0;
  for (; i + kWidth <= positions; i += kWidth) {
    if (const char* hit = avx2_block_at(text, i, needle, probe)) return hit;
  }
  if (i == positions) return nullptr;
  // The last positions in one block that ends with them: the positions it shares with the block
  // before hold no match, so a hit in it is still the first. Most lines of a log are short, and one by
  // one their last positions would cost more than all the blocks before them.
  if (i > 0) return avx2_block_at(text, positions - kWidth, needle, probe);
  if (positions >= kHalfWidth) {
    if (const char* hit = avx2_half_block_at(text, 0, needle, probe)) return hit;
    return avx2_half_block_at(text, positions - kHalfWidth, needle, probe);
  }
  return tail_search(text, length, needle, probe);
}

SearchFn pick_search() {
  if (__builtin_cpu_supports("avx512bw")) return search_avx512;
  if (__builtin_cpu_supports("avx2")) return search_avx2;
  return scalar_search;
}

#else

SearchFn pick_search() { return scalar_search; }

#endif

}  // namespace

std::vector<SearchFn> search_kinds_supported() {
  std::vector<SearchFn> kinds = {scalar_search};
#ifdef MLG_TEXT_SEARCH_X86
  if (__builtin_cpu_supports("avx2")) kinds.push_back(search_avx2);
  if (__builtin_cpu_supports("avx512bw")) kinds.push_back(search_avx512);
#endif
  return kinds;
}

namespace {

size_t search_with(SearchFn search, std::string_view text, const Needle& needle, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (needle.size() == 0) return from;
  const char* start = text.data() + from;
  const size_t length = text.size() - from;
  if (needle.size() > length) return std::string_view::npos;
  const char* hit = needle.size() == 1 ? static_cast<const char*>(std::memchr(start, needle.text()[0], length))
                                       : search(start, length, needle);
  if (hit == nullptr) return std::string_view::npos;
  return static_cast<size_t>(hit - text.data());
}

}  // namespace

size_t find_bytes_with(SearchFn search, std::string_view text, std::string_view needle, size_t from) {
  return search_with(search, text, Needle(needle), from);
}

size_t find_bytes(std::string_view text, const Needle& needle, size_t from) {
  static const SearchFn search = pick_search();
  return search_with(search, text, needle, from);
}

}  // namespace tracker
