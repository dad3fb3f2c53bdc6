// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/BlendRow.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalivue {

// Mixes two pixel rows channel by channel as (from * rest + to * weight) >> 8, truncating. SSE2
// takes whole groups of four where it is built in, and the plain loop takes what is left, with the
// same results.
void BlendRow(const std::uint32_t* from, const std::uint32_t* to, std::uint32_t* out, int count, std::uint32_t weight) {
  // The two weights add up to 256, so weight 0 gives `from` exactly and 256 gives `to`.
  const std::uint32_t rest = 256 - weight;
  int x = 0;
#if defined(__SSE2__)
  // Four pixels at a time, each channel widened to 16 bits: 255 * 256 fits.
  const __m128i zero = _mm_setzero_si128();
  const __m128i toWeight = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i fromWeight = _mm_set1_epi16(static_cast<short>(rest));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000U));
  // With a count of 10, this stops at x = 8 and leaves two pixels; a count of 1 skips it.
  for (; x + 4 <= count; x += 4) {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
    // Sums reach 65280, beyond a signed short, so the shift must be the logical one.
    const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(f, zero), fromWeight),
                                                     _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), toWeight)),
                                       8);
    const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(f, zero), fromWeight),
                                                      _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), toWeight)),
                                        8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
  }
#endif
  // Red and blue share one multiply, green has its own.
  for (; x < count; ++x) {
    const std::uint32_t f = from[x], t = to[x];
    // Red's fraction lands in bits 8 to 15, which the last mask clears. For example, 200 and 100
    // at weight 64 give 44800 >> 8 = 175.
    const std::uint32_t redBlue = (((f & 0xff00ffU) * rest + (t & 0xff00ffU) * weight) >> 8) & 0xff00ffU;
    const std::uint32_t green = (((f & 0xff00U) * rest + (t & 0xff00U) * weight) >> 8) & 0xff00U;
    out[x] = 0xff000000U | redBlue | green;
  }
}

}  // namespace kalivue
