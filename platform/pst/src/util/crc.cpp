#include "pst/util/crc.h"

#include <array>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define PST_CRC_CLMUL 1
#include <immintrin.h>
#endif

namespace pst {

namespace {

// Slicing-by-8 tables: every block read and written is checksummed, so this is on the hot path.
struct CrcTables {
    std::array<std::array<uint32_t, 256>, 8> t{};
    constexpr CrcTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};
constexpr CrcTables kTables;

uint32_t crc32_tables(const uint8_t* p, size_t size, uint32_t c) noexcept {
    const auto& t = kTables.t;
    while (size >= 8) {
        uint32_t lo = c ^ (static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

#ifdef PST_CRC_CLMUL

// Carry-less multiplication folds 64 bytes at a time (four 128-bit lanes), then the lanes into
// one, then reduces 128 bits to the 32-bit remainder (Barrett reduction). The constants are powers
// of x modulo the polynomial, bit-reflected like the data: x^(512+32) and x^(512-32) fold four
// lanes forward, x^(128+32) and x^(128-32) one lane, x^64 then 64 to 32 bits, and the quotient
// x^64 / P with P itself for the last step. About ten times the table speed on long blocks.
#if defined(__i386__)
#define PST_CLMUL_TARGET __attribute__((target("pclmul,sse4.1"), force_align_arg_pointer))
#else
#define PST_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
#endif

PST_CLMUL_TARGET inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

PST_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

PST_CLMUL_TARGET uint32_t crc32_clmul(const uint8_t* p, size_t size, uint32_t c) noexcept {
    if (size < 64) return crc32_tables(p, size, c);
    const __m128i k4lanes = _mm_set_epi64x(0x1C6E41596ll, 0x154442BD4ll);
    const __m128i k1lane = _mm_set_epi64x(0x0CCAA009Ell, 0x1751997D0ll);
    const __m128i k64 = _mm_set_epi64x(0, 0x163CD6124ll);
    const __m128i barrett = _mm_set_epi64x(0x1F7011641ll, 0x1DB710641ll);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    size -= 64;
    while (size >= 64) {
        x0 = _mm_xor_si128(fold(x0, k4lanes), load(p));
        x1 = _mm_xor_si128(fold(x1, k4lanes), load(p + 16));
        x2 = _mm_xor_si128(fold(x2, k4lanes), load(p + 32));
        x3 = _mm_xor_si128(fold(x3, k4lanes), load(p + 48));
        p += 64;
        size -= 64;
    }
    __m128i x = _mm_xor_si128(fold(x0, k1lane), x1);
    x = _mm_xor_si128(fold(x, k1lane), x2);
    x = _mm_xor_si128(fold(x, k1lane), x3);
    while (size >= 16) {
        x = _mm_xor_si128(fold(x, k1lane), load(p));
        p += 16;
        size -= 16;
    }
    // 128 bits to 64, then to 32 (kept in the upper half of the low 64 bits), then the remainder.
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, k1lane, 0x10), _mm_srli_si128(x, 8));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k64, 0x00), _mm_srli_si128(x, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    c = static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
    return crc32_tables(p, size, c);
}

using CrcFunction = uint32_t (*)(const uint8_t*, size_t, uint32_t) noexcept;

CrcFunction choose() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1")) return crc32_clmul;
    return crc32_tables;
}

#endif

}  // namespace

uint32_t crc32(const void* data, size_t size, uint32_t seed) noexcept {
    const auto* p = static_cast<const uint8_t*>(data);
#ifdef PST_CRC_CLMUL
    static const CrcFunction best = choose();
    return best(p, size, seed);
#else
    return crc32_tables(p, size, seed);
#endif
}

}  // namespace pst
