#include "framework/bundles/aes_ni_ctr.hpp"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
#define FERLOW_HAVE_AESNI 1
// Only these functions use the instructions; the rest of the build stays
// generic, and Available() decides at run time whether they are called.
#define FERLOW_AESNI __attribute__((target("aes,sse2")))
#endif

namespace framework::aesni {

#ifdef FERLOW_HAVE_AESNI

namespace {

FERLOW_AESNI inline __m128i ExpandStep(__m128i key, __m128i assist) {
    assist = _mm_shuffle_epi32(assist, _MM_SHUFFLE(3, 3, 3, 3));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    return _mm_xor_si128(key, assist);
}

struct Keys {
    __m128i k[11];
};

FERLOW_AESNI inline Keys Load(const RoundKeys& keys) {
    Keys out;
    for (int i = 0; i < 11; ++i) out.k[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys.data() + 16 * i));
    return out;
}

// N counter blocks (counter, counter + 1, ...) through every AES-128 round
// but the last, all N in flight at once: the AES units are pipelined (a round
// takes several cycles but a new one can start every cycle or two), so
// independent blocks are what keeps them busy. The loops carry unroll pragmas
// rather than leaving it to the optimiser: without unrolling the blocks do
// not interleave and the speed drops to a third.
template <int N>
FERLOW_AESNI inline void RoundsBeforeLast(const Keys& keys, __m128i counter, __m128i (&b)[N]) {
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i) b[i] = _mm_xor_si128(_mm_add_epi32(counter, _mm_set_epi32(i, 0, 0, 0)), keys.k[0]);
#pragma GCC unroll 9
    for (int r = 1; r < 10; ++r) {
        const __m128i k = keys.k[r];
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i) b[i] = _mm_aesenc_si128(b[i], k);
    }
}

// N whole blocks of `in` XORed with the keystream into `out`. The last round
// adds its key with a plain XOR, so the input is folded into that key: one
// XOR per block fewer, and the loads are issued while the rounds run.
template <int N>
FERLOW_AESNI inline void XorBlocks(const Keys& keys, __m128i counter, const uint8_t* in, uint8_t* out) {
    __m128i b[N];
    RoundsBeforeLast<N>(keys, counter, b);
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i) {
        const __m128i last = _mm_xor_si128(keys.k[10], _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm_aesenclast_si128(b[i], last));
    }
}

// Up to 16 bytes XORed with one keystream block from its byte `skip` on.
FERLOW_AESNI inline void XorPartial(const Keys& keys, __m128i counter, size_t skip, const uint8_t* in, uint8_t* out,
                                    size_t count) {
    __m128i b[1];
    RoundsBeforeLast<1>(keys, counter, b);
    alignas(16) uint8_t stream[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(stream), _mm_aesenclast_si128(b[0], keys.k[10]));
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(in[i] ^ stream[skip + i]);
}

}  // namespace

bool Available() {
    static const bool available = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        return (c & bit_AES) != 0 && (d & bit_SSE2) != 0;
    }();
    return available;
}

#define FERLOW_EXPAND(i, rcon) k[i] = ExpandStep(k[i - 1], _mm_aeskeygenassist_si128(k[i - 1], rcon))

FERLOW_AESNI RoundKeys ExpandKey(const uint8_t key[16]) {
    __m128i k[11];
    k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    FERLOW_EXPAND(1, 0x01);
    FERLOW_EXPAND(2, 0x02);
    FERLOW_EXPAND(3, 0x04);
    FERLOW_EXPAND(4, 0x08);
    FERLOW_EXPAND(5, 0x10);
    FERLOW_EXPAND(6, 0x20);
    FERLOW_EXPAND(7, 0x40);
    FERLOW_EXPAND(8, 0x80);
    FERLOW_EXPAND(9, 0x1b);
    FERLOW_EXPAND(10, 0x36);
    RoundKeys out;
    for (int i = 0; i < 11; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + 16 * i), k[i]);
    return out;
}

#undef FERLOW_EXPAND

FERLOW_AESNI uint64_t CtrXor(const RoundKeys& roundKeys, const uint8_t nonce[12], uint64_t offset, const uint8_t* in,
                             uint8_t* out, size_t size) {
    if (size == 0) return 0;
    const Keys keys = Load(roundKeys);
    // The counter block as one vector: nonce in lanes 0-2, the block index in
    // lane 3, which x86 stores little-endian, so adding to lane 3 counts the
    // index on and wraps it at 2^32 exactly as the file format does.
    alignas(16) uint8_t first[16];
    std::memcpy(first, nonce, 12);
    const auto index = static_cast<uint32_t>(offset / 16);
    std::memcpy(first + 12, &index, 4);
    __m128i counter = _mm_load_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i one = _mm_set_epi32(1, 0, 0, 0);

    uint64_t blocks = 0;
    size_t skip = static_cast<size_t>(offset % 16);
    if (skip != 0) {
        const size_t count = size < 16 - skip ? size : 16 - skip;
        XorPartial(keys, counter, skip, in, out, count);
        counter = _mm_add_epi32(counter, one);
        in += count;
        out += count;
        size -= count;
        ++blocks;
    }

    while (size >= 128) {
        XorBlocks<8>(keys, counter, in, out);
        counter = _mm_add_epi32(counter, _mm_set_epi32(8, 0, 0, 0));
        in += 128;
        out += 128;
        size -= 128;
        blocks += 8;
    }
    // Up to seven whole blocks left: in runs of four, two and one, which the
    // CPU overlaps as they do not depend on each other.
    const size_t whole = size / 16;
    if (whole & 4) {
        XorBlocks<4>(keys, counter, in, out);
        counter = _mm_add_epi32(counter, _mm_set_epi32(4, 0, 0, 0));
        in += 64;
        out += 64;
    }
    if (whole & 2) {
        XorBlocks<2>(keys, counter, in, out);
        counter = _mm_add_epi32(counter, _mm_set_epi32(2, 0, 0, 0));
        in += 32;
        out += 32;
    }
    if (whole & 1) {
        XorBlocks<1>(keys, counter, in, out);
        counter = _mm_add_epi32(counter, one);
        in += 16;
        out += 16;
    }
    blocks += whole;
    size -= whole * 16;
    if (size > 0) {
        XorPartial(keys, counter, 0, in, out, size);
        ++blocks;
    }
    return blocks;
}

#else  // no x86: the EVP path serves every caller

bool Available() { return false; }
RoundKeys ExpandKey(const uint8_t*) { return {}; }
uint64_t CtrXor(const RoundKeys&, const uint8_t*, uint64_t, const uint8_t*, uint8_t*, size_t) { return 0; }

#endif

}  // namespace framework::aesni
