#include "masterserver/modules/pbkdf2_rounds.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>

#include <utility>
#endif

namespace Vessik::MasterServer {

#if defined(__x86_64__)

bool HasShaExtensions() {
  // Read once: what the processor offers does not change while the program runs.
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & bit_SHA) != 0;
  }();
  return has;
}

#pragma GCC push_options
#pragma GCC target("sha,sse4.1,ssse3")

namespace {

// One block's compression state in the SHA unit's layout: h0..h3 in lanes 3..0 of `abcd`,
// h4 in lane 3 of `e` (lanes 0..2 zero); message words likewise from lane 3 down.
struct ShaLane {
  __m128i abcd, e0, e1, m[4];
};

// Four rounds (group G of 20) of one block: the message schedule runs three groups ahead.
template <int G>
inline __attribute__((always_inline)) void ShaGroup(ShaLane& l) {
  if constexpr (G == 0) {
    l.e0 = _mm_add_epi32(l.e0, l.m[0]);
    l.e1 = l.abcd;
    l.abcd = _mm_sha1rnds4_epu32(l.abcd, l.e0, 0);
  } else {
    constexpr int w = G % 4;
    __m128i& use = G % 2 == 0 ? l.e0 : l.e1;
    __m128i& keep = G % 2 == 0 ? l.e1 : l.e0;
    use = _mm_sha1nexte_epu32(use, l.m[w]);
    keep = l.abcd;
    if constexpr (G >= 3) l.m[(w + 1) % 4] = _mm_sha1msg2_epu32(l.m[(w + 1) % 4], l.m[w]);
    l.abcd = _mm_sha1rnds4_epu32(l.abcd, use, G / 5);
    if constexpr (G >= 1) l.m[(w + 3) % 4] = _mm_sha1msg1_epu32(l.m[(w + 3) % 4], l.m[w]);
    if constexpr (G >= 2) l.m[(w + 2) % 4] = _mm_xor_si128(l.m[(w + 2) % 4], l.m[w]);
  }
}

template <int... G>
inline __attribute__((always_inline)) void ShaGroups(ShaLane& a, ShaLane& b, std::integer_sequence<int, G...>) {
  ((ShaGroup<G>(a), ShaGroup<G>(b)), ...);
}

// A round's message is the previous digest (20 bytes), the padding bit and the length of a
// 64-byte key block plus 20 bytes: 672 bits.
inline __attribute__((always_inline)) void ShaDigestAsMessage(ShaLane& l, __m128i abcd, __m128i e) {
  l.m[0] = abcd;
  l.m[1] = _mm_or_si128(e, _mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0));
  l.m[2] = _mm_setzero_si128();
  l.m[3] = _mm_set_epi32(0, 0, 0, 672);
}

// Compresses both lanes' messages from the chaining state (abcd, e); leaves each digest in
// `abcd` and `e` of its lane.
inline __attribute__((always_inline)) void ShaCompress(ShaLane& a, ShaLane& b, __m128i abcd, __m128i e,
                                                    __m128i& outA, __m128i& outEA, __m128i& outB, __m128i& outEB) {
  a.abcd = abcd;
  a.e0 = e;
  b.abcd = abcd;
  b.e0 = e;
  ShaGroups(a, b, std::make_integer_sequence<int, 20>{});
  // The last group (odd) left the next E in e0.
  outA = _mm_add_epi32(a.abcd, abcd);
  outEA = _mm_sha1nexte_epu32(a.e0, e);
  outB = _mm_add_epi32(b.abcd, abcd);
  outEB = _mm_sha1nexte_epu32(b.e0, e);
}

__m128i ShaAbcd(const std::uint32_t (&h)[5]) {
  return _mm_set_epi32(static_cast<int>(h[0]), static_cast<int>(h[1]), static_cast<int>(h[2]), static_cast<int>(h[3]));
}
__m128i ShaE(const std::uint32_t (&h)[5]) { return _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0); }

void ShaStore(__m128i abcd, __m128i e, std::uint32_t (&h)[5]) {
  h[0] = static_cast<std::uint32_t>(_mm_extract_epi32(abcd, 3));
  h[1] = static_cast<std::uint32_t>(_mm_extract_epi32(abcd, 2));
  h[2] = static_cast<std::uint32_t>(_mm_extract_epi32(abcd, 1));
  h[3] = static_cast<std::uint32_t>(_mm_extract_epi32(abcd, 0));
  h[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace

void Pbkdf2RoundsWithShaExtensions(const std::uint32_t (&inner)[5], const std::uint32_t (&outer)[5],
                                   std::uint32_t (&sum)[2][5], int iterations) {
  const __m128i innerAbcd = ShaAbcd(inner), innerE = ShaE(inner);
  const __m128i outerAbcd = ShaAbcd(outer), outerE = ShaE(outer);
  __m128i sumA = ShaAbcd(sum[0]), sumEA = ShaE(sum[0]);
  __m128i sumB = ShaAbcd(sum[1]), sumEB = ShaE(sum[1]);
  ShaLane a{}, b{};
  ShaDigestAsMessage(a, sumA, sumEA);
  ShaDigestAsMessage(b, sumB, sumEB);
  __m128i da, dea, db, deb;
  for (int round = 1; round < iterations; ++round) {
    ShaCompress(a, b, innerAbcd, innerE, da, dea, db, deb);
    ShaDigestAsMessage(a, da, dea);
    ShaDigestAsMessage(b, db, deb);
    ShaCompress(a, b, outerAbcd, outerE, da, dea, db, deb);
    ShaDigestAsMessage(a, da, dea);
    ShaDigestAsMessage(b, db, deb);
    sumA = _mm_xor_si128(sumA, da);
    sumEA = _mm_xor_si128(sumEA, dea);
    sumB = _mm_xor_si128(sumB, db);
    sumEB = _mm_xor_si128(sumEB, deb);
  }
  ShaStore(sumA, sumEA, sum[0]);
  ShaStore(sumB, sumEB, sum[1]);
}

#pragma GCC pop_options

#else

bool HasShaExtensions() { return false; }

void Pbkdf2RoundsWithShaExtensions(const std::uint32_t (&)[5], const std::uint32_t (&)[5], std::uint32_t (&)[2][5],
                                   int) {}

#endif

}  // namespace Vessik::MasterServer
