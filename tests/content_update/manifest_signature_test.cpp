// Signed manifests: with a public key set, DownloadManifest accepts only a
// manifest whose detached signature ("<path>.sig") verifies, and
// DownloadVersion refuses a version text with a wrong one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "downloader_fixture.hpp"
#include "engine/exceptions.hpp"
#include "framework/signing/ed25519_signature.hpp"

namespace {

namespace fs = std::filesystem;
using content_update_test::DownloaderTest;

// The signature covers these exact bytes, not the parsed content: one added space is enough for a
// refusal below.
const std::string kManifest =
    R"({"version":2,"defaultVariant":"","bundleInfos":[{"name":"ui","filename":"ui.bundle","fileSize":3,"hash":""}]})";

class ManifestSignatureTest : public DownloaderTest {
protected:
    // Both pairs are made anew for each test. `other` is a valid pair too, so a refusal that
    // involves it comes from the mismatch and not from a malformed key.
    framework::SigningKeyPair key = framework::GenerateSigningKey();
    framework::SigningKeyPair other = framework::GenerateSigningKey();
};

// A manifest large enough to arrive in many pieces, hashed piece by piece.
std::string LargeManifest() {
    std::string infos;
    // An entry takes over 60 bytes, so the text passes 300,000 bytes and offset 70,000, where one
    // case below changes a byte, lies well inside it.
    for (int i = 0; i < 5000; ++i)
        infos += fmt::format(R"({}{{"name":"b{}","filename":"b{}.bundle","fileSize":{},"hash":""}})", i ? "," : "", i,
                             i, 1000 + i);
    return R"({"version":2,"defaultVariant":"","bundleInfos":[)" + infos + "]}";
}

// The signature file with its sha256 line replaced (its signature left as it was).
std::string WithDigestOf(std::string signature, const std::string& text) {
    // 7 is the length of "sha256 ", so `at` is the first hex digit. Byte i of the digest goes to
    // the two places from at + 2 * i; the length stays the same and the signature after it does
    // not move.
    const size_t at = signature.find("sha256 ") + 7;
    const auto digest = framework::DigestOf(text).sha256;
    for (size_t i = 0; i < digest.size(); ++i) signature.replace(at + 2 * i, 2, fmt::format("{:02x}", digest[i]));
    return signature;
}

TEST_F(ManifestSignatureTest, OnlyAManifestSignedWithTheKeyIsAccepted) {
    const std::string good = framework::SignDetached(key.privateKeyPem, kManifest);
    const std::string large = LargeManifest();
    struct Case {
        std::string what;
        std::string signature;  // empty: no ".sig" on the server
        std::string publicKey;
        bool accepted;
        std::string manifest = kManifest;
    };
    // Each row alters one thing about a valid set of manifest, signature and key. In the row with
    // another text's digest, the digest line does match the served manifest, so only checking the
    // signature over that line can refuse it.
    for (const Case& c : {
             // The row "not base64" uses 88 characters because a 64-byte Ed25519 signature has
             // that length in base64. The length is right and only the alphabet is wrong.
             Case{"good", good, key.publicKey, true},
             Case{"good, with a line feed", good + "\n", key.publicKey, true},
             Case{"good, large", framework::SignDetached(key.privateKeyPem, large), key.publicKey, true, large},
             Case{"missing", "", key.publicKey, false},
             Case{"of another text", framework::SignDetached(key.privateKeyPem, kManifest + " "), key.publicKey, false},
             Case{"of the manifest cut short", good, key.publicKey, false, kManifest.substr(0, kManifest.size() - 2)},
             Case{"of a large manifest with one byte changed", framework::SignDetached(key.privateKeyPem, large),
                  key.publicKey, false, large.substr(0, 70000) + "7" + large.substr(70001)},
             Case{"stating another text's digest", WithDigestOf(good, kManifest + " "), key.publicKey, false,
                  kManifest + " "},
             Case{"by another key", framework::SignDetached(other.privateKeyPem, kManifest), key.publicKey, false},
             Case{"checked with another key", good, other.publicKey, false},
             Case{"truncated", good.substr(0, good.size() - 10), key.publicKey, false},
             Case{"its statement alone", good.substr(0, good.find("ed25519")), key.publicKey, false},
             Case{"not base64", good.substr(0, good.find("ed25519")) + "ed25519 " + std::string(88, '*'),
                  key.publicKey, false},
             Case{"no key set: not checked", "", "", true},
         }) {
        SCOPED_TRACE(c.what);
        server.SetBody("/manifest_app.dat", c.manifest);
        if (c.signature.empty())
            server.SetStatus("/manifest_app.dat.sig", 404, "none");
        else
            server.SetBody("/manifest_app.dat.sig", c.signature);
        auto d = Make();
        // An empty key switches the check off, which the last row relies on.
        d->SetManifestPublicKey(c.publicKey);
        auto result = d->DownloadManifest("manifest_app.dat");
        ASSERT_TRUE(StepUntilDone(result));
        EXPECT_EQ(result->IsFailed(), !c.accepted) << ErrorOf(result);
        if (c.accepted) {
            EXPECT_EQ(result->Result()->Version(), 2);
        } else {
            // A missing signature has to end in this exception as well, not in the web error of
            // its 404.
            EXPECT_THROW(result->Get(), engine::CryptographicException);
            // The message names the manifest's address and not that of the ".sig" file.
            EXPECT_NE(ErrorOf(result).find("'" + server.Url("/manifest_app.dat") + "' is refused: its signature"),
                      std::string::npos)
                << ErrorOf(result);
        }
        // The signature file must be asked for exactly when a key is set. The counters are reset
        // after each row, so this count belongs to the current row alone.
        EXPECT_EQ(server.RequestCount("/manifest_app.dat.sig") > 0, !c.publicKey.empty());
        server.ResetCounters();
    }
    // Storable() without an argument is the folder itself, so even the accepted manifests must not
    // have created it.
    EXPECT_FALSE(fs::exists(Storable()));  // nothing was written
}

TEST_F(ManifestSignatureTest, VersionTextIsRefusedOnlyWhenItsSignatureIsWrong) {
    auto d = Make();
    d->SetManifestPublicKey(key.publicKey);
    server.SetBody("/version.txt", "3\n");
    struct Case {
        std::string what;
        int sigStatus;
        std::string signature;
        bool accepted;
    };
    // A 404 says that there is no signature, and the version text is accepted. A 503 leaves open
    // whether there is one, so it counts as a refusal. The signed text includes the line feed, as
    // the server sends it.
    for (const Case& c : {Case{"signed", 200, framework::SignDetached(key.privateKeyPem, "3\n"), true},
                          Case{"unsigned", 404, "", true},
                          Case{"wrongly signed", 200, framework::SignDetached(other.privateKeyPem, "3\n"), false},
                          Case{"signature unreachable", 503, "", false}}) {
        SCOPED_TRACE(c.what);
        server.SetStatus("/version.txt.sig", c.sigStatus, c.signature);
        auto result = d->DownloadVersion("version.txt");
        ASSERT_TRUE(StepUntilDone(result));
        EXPECT_EQ(result->IsFailed(), !c.accepted) << ErrorOf(result);
    }
}

TEST_F(ManifestSignatureTest, KeysThatAreNoKeysAreRefused) {
    auto d = Make();
    // The three are a text that is far too short, a real key without its first four characters,
    // and the private half passed by mistake.
    for (const std::string& bad : {std::string("abc"), key.publicKey.substr(4), key.privateKeyPem})
        EXPECT_THROW(d->SetManifestPublicKey(bad), engine::ArgumentException);
    // A refused key is not stored: the setting still reads as it did before the calls.
    EXPECT_EQ(d->ManifestPublicKey(), "");
}

}  // namespace
