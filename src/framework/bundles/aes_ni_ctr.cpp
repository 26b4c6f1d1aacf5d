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

FERLOW_AESNI inline __m128i EncryptOne(const Keys& keys, __m128i block) {
    block = _mm_xor_si128(block, keys.k[0]);
    for (int r = 1; r < 10; ++r) block = _mm_aesenc_si128(block, keys.k[r]);
    return _mm_aesenclast_si128(block, keys.k[10]);
}

// One keystream block XORed into up to 16 bytes starting at byte `skip` of it.
FERLOW_AESNI inline void XorPartial(const Keys& keys, __m128i counter, size_t skip, uint8_t* data, size_t count) {
    alignas(16) uint8_t stream[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(stream), EncryptOne(keys, counter));
    for (size_t i = 0; i < count; ++i) data[i] ^= stream[skip + i];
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

FERLOW_AESNI uint64_t CtrXor(const RoundKeys& roundKeys, const uint8_t nonce[12], uint64_t offset, uint8_t* data,
                             size_t size) {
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
        XorPartial(keys, counter, skip, data, count);
        counter = _mm_add_epi32(counter, one);
        data += count;
        size -= count;
        ++blocks;
    }

    const __m128i step[8] = {_mm_set_epi32(0, 0, 0, 0), _mm_set_epi32(1, 0, 0, 0), _mm_set_epi32(2, 0, 0, 0),
                             _mm_set_epi32(3, 0, 0, 0), _mm_set_epi32(4, 0, 0, 0), _mm_set_epi32(5, 0, 0, 0),
                             _mm_set_epi32(6, 0, 0, 0), _mm_set_epi32(7, 0, 0, 0)};
    const __m128i eight = _mm_set_epi32(8, 0, 0, 0);
    while (size >= 128) {
        __m128i b[8];
        for (int i = 0; i < 8; ++i) b[i] = _mm_xor_si128(_mm_add_epi32(counter, step[i]), keys.k[0]);
        for (int r = 1; r < 10; ++r)
            for (int i = 0; i < 8; ++i) b[i] = _mm_aesenc_si128(b[i], keys.k[r]);
        for (int i = 0; i < 8; ++i) {
            auto* p = reinterpret_cast<__m128i*>(data + 16 * i);
            _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), _mm_aesenclast_si128(b[i], keys.k[10])));
        }
        counter = _mm_add_epi32(counter, eight);
        data += 128;
        size -= 128;
        blocks += 8;
    }
    while (size >= 16) {
        auto* p = reinterpret_cast<__m128i*>(data);
        _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), EncryptOne(keys, counter)));
        counter = _mm_add_epi32(counter, one);
        data += 16;
        size -= 16;
        ++blocks;
    }
    if (size > 0) {
        XorPartial(keys, counter, 0, data, size);
        ++blocks;
    }
    return blocks;
}

#else  // no x86: the EVP path serves every caller

bool Available() { return false; }
RoundKeys ExpandKey(const uint8_t*) { return {}; }
uint64_t CtrXor(const RoundKeys&, const uint8_t*, uint64_t, uint8_t*, size_t) { return 0; }

#endif

}  // namespace framework::aesni
