#pragma once
// The bundle cipher's keystream straight on the CPU's AES instructions
// (x86 AES-NI), eight counter blocks in flight at a time so the AES units stay
// busy; the keystream is XORed with the data while still in registers. Used
// by Aes128CtrCipher when the CPU has the instructions; everything else goes
// through OpenSSL's EVP interface.
#include <array>
#include <cstddef>
#include <cstdint>

namespace framework::aesni {

// Whether this CPU can run the functions below (checked once, by CPUID).
bool Available();

// The eleven AES-128 round keys, expanded from a 16-byte key.
using RoundKeys = std::array<uint8_t, 11 * 16>;
RoundKeys ExpandKey(const uint8_t key[16]);

// Writes `in` XORed with the keystream for file offsets [offset, offset + size)
// to `out` (the same buffer, or one that does not overlap it); the counter
// block of block n is nonce[0..11] + n (32-bit little-endian, wrapping).
// Returns the number of keystream blocks computed.
uint64_t CtrXor(const RoundKeys& keys, const uint8_t nonce[12], uint64_t offset, const uint8_t* in, uint8_t* out,
                size_t size);

}  // namespace framework::aesni
