#include "tracker/text_search.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MLG_TEXT_SEARCH_X86 1
#endif

namespace tracker {
namespace {

const char* scalar_search(const char* at, size_t length, std::string_view needle) {
  return static_cast<const char*>(memmem(at, length, needle.data(), needle.size()));
}

#ifdef MLG_TEXT_SEARCH_X86

// The two needle positions compared block-wise: its second and its last-but-one byte. Markers are keys
// in quotes, so their first and last bytes are quotes, which JSON is full of; the letters inside are far
// rarer, and two of them at the marker's distance rarer still.
struct Probe {
  size_t first;
  size_t second;
};

Probe probe_of(std::string_view needle) {
  if (needle.size() < 4) return {0, needle.size() - 1};
  return {1, needle.size() - 2};
}

// The last positions, fewer than a block: a plain comparison is quicker than setting up memmem.
const char* tail_search(const char* at, size_t length, std::string_view needle) {
  for (size_t i = 0; i + needle.size() <= length; ++i) {
    if (at[i] == needle[0] && std::memcmp(at + i, needle.data(), needle.size()) == 0) return at + i;
  }
  return nullptr;
}

// Each search tests the needle at `width` positions per block: the probe bytes of all of them are
// compared at once, and only positions where both match are compared in full. A block at i reads up to
// i + width - 1 + k - 1, so the last positions (fewer than a block) go to the plain search.
inline const char* check_candidates(const char* block, uint32_t mask, std::string_view needle) {
  while (mask != 0) {
    const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
    if (std::memcmp(block + bit, needle.data(), needle.size()) == 0) return block + bit;
    mask &= mask - 1;
  }
  return nullptr;
}

__attribute__((target("avx512f,avx512bw"))) const char* search_avx512(const char* text, size_t length,
                                                                      std::string_view needle) {
  const Probe probe = probe_of(needle);
  const __m512i first = _mm512_set1_epi8(needle[probe.first]);
  const __m512i second = _mm512_set1_epi8(needle[probe.second]);
  constexpr size_t kWidth = 64;
  size_t i = 0;
  for (; i + kWidth + needle.size() - 1 <= length; i += kWidth) {
    const __m512i a = _mm512_loadu_si512(text + i + probe.first);
    const __m512i b = _mm512_loadu_si512(text + i + probe.second);
    uint64_t mask = _mm512_cmpeq_epi8_mask(a, first) & _mm512_cmpeq_epi8_mask(b, second);
    while (mask != 0) {
      const auto bit = static_cast<size_t>(__builtin_ctzll(mask));
      if (std::memcmp(text + i + bit, needle.data(), needle.size()) == 0) return text + i + bit;
      mask &= mask - 1;
    }
  }
  return tail_search(text + i, length - i, needle);
}

__attribute__((target("avx2"))) const char* search_avx2(const char* text, size_t length, std::string_view needle) {
  const Probe probe = probe_of(needle);
  const __m256i first = _mm256_set1_epi8(needle[probe.first]);
  const __m256i second = _mm256_set1_epi8(needle[probe.second]);
  constexpr size_t kWidth = 32;
  size_t i = 0;
  for (; i + kWidth + needle.size() - 1 <= length; i += kWidth) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + probe.first));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + probe.second));
    const auto mask = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second))));
    if (mask == 0) continue;
    if (const char* hit = check_candidates(text + i, mask, needle)) return hit;
  }
  return tail_search(text + i, length - i, needle);
}

using SearchFn = const char* (*)(const char*, size_t, std::string_view);

// Processors older than AVX2 get the C library's search.
SearchFn pick_search() {
  if (__builtin_cpu_supports("avx512bw")) return search_avx512;
  if (__builtin_cpu_supports("avx2")) return search_avx2;
  return scalar_search;
}

#endif

}  // namespace

size_t find_bytes(std::string_view text, std::string_view needle, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  const char* start = text.data() + from;
  const size_t length = text.size() - from;
  if (needle.size() > length) return std::string_view::npos;
#ifdef MLG_TEXT_SEARCH_X86
  static const SearchFn search = pick_search();
  const char* hit = needle.size() == 1 ? static_cast<const char*>(std::memchr(start, needle[0], length))
                                       : search(start, length, needle);
#else
  const char* hit = scalar_search(start, length, needle);
#endif
  if (hit == nullptr) return std::string_view::npos;
  return static_cast<size_t>(hit - text.data());
}

}  // namespace tracker
