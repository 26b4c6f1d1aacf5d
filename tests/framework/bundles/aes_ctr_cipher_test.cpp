/*
 * Checks an AES-128 counter-mode cipher, the stream that decrypts through it, and the decryptor
 * object that wraps both uses. The cipher is first compared with a separate OpenSSL computation,
 * then its two backends are compared with each other. The stream tests encrypt known bytes, read
 * them back at chosen offsets and count the cipher blocks spent, so that a seek is shown to cost
 * no more than the blocks it touches.
 */
#include "framework/bundles/aes_ctr_cipher.hpp"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include "engine/bundles/file_stream.hpp"
#include "engine/bundles/memory_stream.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/exceptions.hpp"
#include "framework/bundles/decrypting_stream.hpp"
#include "framework/bundles/stream_decryptor.hpp"

using namespace framework;
using ferlow_test::RandomBytes;

namespace {

const std::string kKey = "0123456789abcdef";
const std::string kIv = "fedcba9876543210";

// The cipher computed independently, one block at a time: counter block =
// IV[0..11] + block index (32-bit little-endian), AES-128-ECB of it straight
// from OpenSSL, XOR.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& plain, uint64_t offset, const std::string& key,
                               const std::string& iv) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const uint8_t*>(key.data()), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<uint8_t> out = plain;
    for (size_t i = 0; i < out.size(); ++i) {
        // Everything is derived from the absolute position, with no state carried between bytes.
        // For offset + i = 35 the block index is 2 and the keystream byte used is 35 % 16 = 3.
        uint64_t p = offset + i;
        // The cast keeps the low 32 bits, so the block index returns to 0 after 2^32 blocks.
        uint32_t n = static_cast<uint32_t>(p / 16);
        uint8_t counter[16], stream[16];
        std::memcpy(counter, iv.data(), 12);
        for (int b = 0; b < 4; ++b) counter[12 + b] = static_cast<uint8_t>(n >> (8 * b));
        int len = 0;
        EVP_EncryptUpdate(ctx, stream, &len, counter, 16);
        out[i] ^= stream[p % 16];
    }
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

TEST(Aes128CtrCipher, MatchesTheIndependentComputationForWholeFilesAndAnyOffset) {
    struct Case {
        size_t size;
        uint64_t offset;
    };
    // Sizes around block and batch edges (a batch is 1024 blocks), starting
    // at the file's start and at arbitrary offsets.
    for (const auto& c : std::vector<Case>{{0, 0}, {1, 0}, {15, 0}, {16, 0}, {17, 0}, {33, 0}, {16384, 0},
                                           {16385, 0}, {50000, 0}, {1, 15}, {2, 15}, {40, 7}, {16384, 1},
                                           {20000, 16383}, {100, 1'000'000'007}}) {
        auto plain = RandomBytes(c.size, static_cast<unsigned>(c.size + c.offset));
        auto data = plain;
        Aes128CtrCipher cipher(AsBytes(kKey), AsBytes(kIv));
        cipher.Transform(c.offset, data);
        EXPECT_EQ(data, Reference(plain, c.offset, kKey, kIv)) << "size " << c.size << " offset " << c.offset;
        // XOR with the same keystream undoes itself, so a second pass at the same offset must
        // restore the input. A wrong offset here would select other keystream bytes.
        cipher.Transform(c.offset, data);
        EXPECT_EQ(data, plain) << "the same operation decrypts";
    }
}

TEST(Aes128CtrCipher, FastAndPortableBackendsGiveTheSameBytesAtOddOffsetsAndLengths) {
    if (!Aes128CtrCipher::HasAesInstructions()) GTEST_SKIP() << "no AES instructions on this CPU";
    Aes128CtrCipher fast(AsBytes(kKey), AsBytes(kIv), Aes128CtrCipher::Backend::AesNi);
    Aes128CtrCipher portable(AsBytes(kKey), AsBytes(kIv), Aes128CtrCipher::Backend::Portable);
    // Without these two checks a silent fallback to one backend would make the comparison below
    // test a path against itself.
    ASSERT_EQ(fast.ActiveBackend(), Aes128CtrCipher::Backend::AesNi);
    ASSERT_EQ(portable.ActiveBackend(), Aes128CtrCipher::Backend::Portable);
    // The fast path works in runs of 8 blocks, then single blocks, then a
    // partial tail: lengths and offsets straddle each of those edges, and the
    // last offsets make the 32-bit block index wrap from 0xFFFFFFFF to 0.
    const uint64_t wrap = (uint64_t{1} << 32) * 16;
    struct Case {
        size_t size;
        uint64_t offset;
    };
    // The wrap cases cross position 2^36. With size 33 at wrap - 20, 4 bytes come from block
    // 0xFFFFFFFE, 16 from block 0xFFFFFFFF and the last 13 from block 0.
    for (const auto& c : std::vector<Case>{{1, 0}, {7, 3}, {127, 1}, {128, 0}, {129, 15}, {143, 9}, {255, 17},
                                           {1000, 5}, {16385, 11}, {70001, 123457}, {33, wrap - 20},
                                           {300, wrap - 129}, {5, wrap - 2}}) {
        auto plain = RandomBytes(c.size, static_cast<unsigned>(c.size * 31 + c.offset));
        auto a = plain, b = plain;
        fast.Transform(c.offset, a);
        portable.Transform(c.offset, b);
        EXPECT_EQ(a, b) << "size " << c.size << " offset " << c.offset;
        // Into another buffer: the same bytes, and the source untouched.
        for (Aes128CtrCipher* cipher : {&fast, &portable}) {
            std::vector<uint8_t> out(c.size);
            // Both ciphers read the same plain vector in turn, so a backend that wrote to its
            // source would spoil the result of the next one.
            cipher->Transform(c.offset, std::span<const uint8_t>(plain), out.data());
            EXPECT_EQ(out, a) << "out of place, size " << c.size << " offset " << c.offset;
        }
    }
    // Both objects went through the same calls, one in place and one out of place per case, so
    // their running totals must agree. This catches a batch path that computes or counts blocks
    // beyond the requested range.
    EXPECT_EQ(fast.BlocksComputed(), portable.BlocksComputed());
}

TEST(Aes128CtrCipher, IvBytes12To15DoNotMatter) {
    auto plain = RandomBytes(100);
    auto a = plain, b = plain;
    // The last four counter bytes hold the block index, not IV data, so two IVs that differ only
    // there must produce the same output.
    Aes128CtrCipher(AsBytes(kKey), AsBytes("fedcba987654AAAA")).Transform(0, a);
    Aes128CtrCipher(AsBytes(kKey), AsBytes("fedcba987654ZZZZ")).Transform(0, b);
    EXPECT_EQ(a, b);
    Aes128CtrCipher(AsBytes(kKey), AsBytes("Xedcba987654ZZZZ")).Transform(0, b);
    EXPECT_NE(a, plain);
}

TEST(Aes128CtrCipher, KeyAndIvMustBe16Bytes) {
    struct Case {
        std::string key, iv, message;
    };
    for (const auto& c : std::vector<Case>{{"0123456789abcde", kIv, "The 'Key' must be 16 byte!"},
                                           {"0123456789abcdef0", kIv, "The 'Key' must be 16 byte!"},
                                           {"", kIv, "The 'Key' must be 16 byte!"},
                                           {kKey, "short", "The 'IV' must be 16 byte!"},
                                           {kKey, "0123456789abcdef0", "The 'IV' must be 16 byte!"}}) {
        // The same bad pair goes to the cipher and then to the decryptor, which must raise the
        // same message. The cases cover a key one byte short, one byte long and empty, and an IV
        // that is too short or too long.
        for (int kind = 0; kind < 2; ++kind) {
            try {
                if (kind == 0) Aes128CtrCipher(AsBytes(c.key), AsBytes(c.iv));
                else AesCtrStreamDecryptor(c.key, c.iv);
                ADD_FAILURE() << "accepted key " << c.key.size() << " iv " << c.iv.size();
            } catch (const engine::ArgumentException& e) {
                EXPECT_STREQ(e.what(), c.message.c_str());
            }
        }
    }
}

// The fixture encrypts with the same cipher the stream decrypts with, so these tests prove round
// trips, seeking and block counts. Agreement with AES itself rests on the comparison with
// Reference above.
class DecryptingStreamTest : public ::testing::Test {
protected:
    // Over bytes in memory (decrypted straight from them into the caller's
    // buffer), or over a file (read into the buffer, decrypted there).
    std::unique_ptr<DecryptingStream> Open(const std::vector<uint8_t>& plain, bool fromFile = false) {
        auto encrypted = plain;
        Aes128CtrCipher(AsBytes(kKey), AsBytes(kIv)).Transform(0, encrypted);
        std::unique_ptr<engine::Stream> source;
        if (fromFile) {
            // The counter gives each file its own name, so a second Open in one test does not
            // overwrite a file that an earlier stream may still be reading.
            const auto path = dir_ / ("encrypted" + std::to_string(files_++));
            ferlow_test::WriteFile(path, encrypted);
            source = std::make_unique<engine::FileStream>(path.string());
        } else {
            source = std::make_unique<engine::MemoryStream>(encrypted);
        }
        return std::make_unique<DecryptingStream>(std::move(source), AsBytes(kKey), AsBytes(kIv));
    }

private:
    ferlow_test::TempFolder dir_;
    int files_ = 0;
};

TEST_F(DecryptingStreamTest, AThirtyThreeByteFileUsesBlocksZeroToTwoAndItsLastByteOnlyBlockTwo) {
    const auto plain = RandomBytes(33);
    auto whole = Open(plain);
    EXPECT_EQ(whole->ReadToEnd(), plain);
    // 33 bytes need ceil(33 / 16) = 3 blocks, with the third used for a single byte.
    EXPECT_EQ(whole->BlocksComputed(), 3u);

    auto last = Open(plain);
    // Offset 32 is the first byte of block 2, so blocks 0 and 1 need not be computed to reach it.
    last->Seek(32, engine::SeekOrigin::Begin);
    uint8_t byte = 0;
    ASSERT_EQ(last->Read({&byte, 1}), 1u);
    EXPECT_EQ(byte, plain[32]);
    EXPECT_EQ(last->BlocksComputed(), 1u);
    EXPECT_EQ(last->BytesDecrypted(), 1u);
}

TEST_F(DecryptingStreamTest, ReadsAtArbitraryOffsetsDecryptOnlyWhatIsRead) {
    const auto plain = RandomBytes(100000, 3);
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from memory");
        auto s = Open(plain, fromFile);
        struct Case {
            int64_t offset;
            size_t length;
        };
        // BlocksComputed counts over the whole life of the stream, so the expected value is a
        // running sum over the reads and not a figure per read.
        uint64_t blocks = 0;
        for (const auto& c :
             std::vector<Case>{{99999, 1}, {0, 1}, {17, 30}, {16383, 2}, {50000, 16384}, {99990, 10}}) {
            s->Seek(c.offset, engine::SeekOrigin::Begin);
            std::vector<uint8_t> got(c.length);
            ASSERT_EQ(s->ReadFully(got), c.length);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin() + c.offset)) << "offset " << c.offset;
            const uint64_t first = static_cast<uint64_t>(c.offset) / 16;
            // Rounds the end up to a block boundary. For offset 17 and length 30, first is 1 and
            // end is (17 + 30 + 15) / 16 = 3, so two blocks are added; offset 16383 with length 2
            // also costs two, because it straddles an edge.
            const uint64_t end = (static_cast<uint64_t>(c.offset) + c.length + 15) / 16;
            blocks += end - first;
            EXPECT_EQ(s->BlocksComputed(), blocks) << "offset " << c.offset;
        }
        s->Seek(0, engine::SeekOrigin::End);
        uint8_t byte;
        // Reading at the end returns zero bytes and does not throw.
        EXPECT_EQ(s->Read({&byte, 1}), 0u);
    }
}

TEST_F(DecryptingStreamTest, DecryptorNamesItsAlgorithmAndDecryptsInMemoryAndAsAStream) {
    AesCtrStreamDecryptor decryptor(kKey, kIv);
    EXPECT_EQ(decryptor.AlgorithmName(), "AES128_CTR_NONE");
    const auto plain = RandomBytes(1000);
    auto encrypted = plain;
    Aes128CtrCipher(AsBytes(kKey), AsBytes(kIv)).Transform(0, encrypted);
    // The encrypted vector is used again for the stream on the next line, so this call must leave
    // its input unchanged.
    EXPECT_EQ(decryptor.Decrypt(encrypted), plain);
    EXPECT_EQ(decryptor.Decrypt(std::make_unique<engine::MemoryStream>(encrypted))->ReadToEnd(), plain);
}

}  // namespace
