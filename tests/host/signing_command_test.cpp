// `ferlow keygen` and `ferlow pack --sign`, run in-process: the signature
// beside the manifest verifies with the printed public key, and the private
// key appears in no output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "framework/signing/ed25519_signature.hpp"
#include "command_run.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using ferlow_test::ReadFile;

using host_test::CommandRun;
using host_test::Ferlow;

// The base64 body of the PEM, the part that must never be shown.
std::string SecretPart(const std::string& pem) {
    std::string body = pem.substr(pem.find('\n') + 1);
    return body.substr(0, body.find('\n'));
}

TEST(SigningCommands, KeygenAndPackSignWriteAVerifyingSignatureAndShowNoSecret) {
    ferlow_test::TempDir dir;
    const std::string prefix = (dir / "keys/game").string();
    fs::create_directories(dir / "keys");
    CommandRun keygen = Ferlow({"keygen", "-o", prefix});
    ASSERT_EQ(keygen.exitCode, 0) << keygen.err;
    const std::string pem = ReadFile(prefix + ".key");
    std::string pub = ReadFile(prefix + ".pub");
    pub.pop_back();  // line feed
    struct stat st {};
    ASSERT_EQ(::stat((prefix + ".key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(keygen.out.find(pub), std::string::npos);
    EXPECT_EQ(keygen.out.find(SecretPart(pem)), std::string::npos);
    EXPECT_EQ(Ferlow({"keygen", "-o", prefix}).exitCode, 1);  // never overwrites a key
    EXPECT_EQ(ReadFile(prefix + ".key"), pem);

    dir.Write("content/Assets/a.txt", "text");
    dir.Write("content/content.json", R"({"version": 1, "bundles": [{"name": "a", "assets": ["Assets/a.txt"]}]})");
    CommandRun pack = Ferlow({"pack", (dir / "content/content.json").string(), "-o", (dir / "out").string(), "--sign",
                       prefix + ".key"});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    const std::string manifest = ReadFile(dir / "out/manifest_app.dat");
    const std::string signature = ReadFile(dir / "out/manifest_app.dat.sig");
    EXPECT_TRUE(framework::VerifyDetached(pub, manifest, signature));
    EXPECT_TRUE(signature.starts_with("ferlow-signature 1\nsize " + std::to_string(manifest.size()) + "\nsha256 "))
        << signature;
    EXPECT_EQ((pack.out + pack.err).find(SecretPart(pem)), std::string::npos);

    // A key file that is no private key fails, naming the file only.
    dir.Write("keys/bad.key", "not a key");
    CommandRun bad = Ferlow({"pack", (dir / "content/content.json").string(), "-o", (dir / "out2").string(), "--sign",
                      (dir / "keys/bad.key").string()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("bad.key: not an Ed25519 private key"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find("not a key"), std::string::npos);
}

}  // namespace
