// `ferlow keygen [-o PREFIX]`: an Ed25519 key pair for signing manifests.
// PREFIX.key holds the private key (PEM, owner-only access, never printed);
// PREFIX.pub and stdout show the public key, the text app.json's
// "manifestPublicKey" takes. Existing files are never overwritten.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "framework/signing/ed25519_signature.hpp"
#include "host/commands.hpp"

namespace host {

namespace {

// Creates `path` with `mode` and writes `text`; refuses an existing file.
void WriteNewFile(const std::string& path, const std::string& text, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error(fmt::format("{}: cannot create ({})", path, std::strerror(errno)));
    ssize_t n = ::write(fd, text.data(), text.size());
    bool ok = n == static_cast<ssize_t>(text.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok) throw std::runtime_error(fmt::format("{}: cannot write", path));
}

int RunKeygen(const std::string& prefix) {
    try {
        framework::SigningKeyPair pair = framework::GenerateSigningKey();
        WriteNewFile(prefix + ".key", pair.privateKeyPem, 0600);
        WriteNewFile(prefix + ".pub", pair.publicKey + "\n", 0644);
        std::cout << "private key: " << prefix << ".key (keep it secret; `ferlow pack --sign` reads it)\n"
                  << "public key:  " << pair.publicKey << " (also in " << prefix
                  << ".pub; app.json settings.manifestPublicKey)\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "ferlow keygen: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace

void AddKeygenCommand(CLI::App& root, int& exitCode) {
    auto prefix = std::make_shared<std::string>("ferlow-signing");
    auto* cmd = root.add_subcommand("keygen", "Make an Ed25519 key pair for signing manifests (PREFIX.key, PREFIX.pub)");
    cmd->add_option("-o,--output", *prefix, "path prefix of the two key files (default: ferlow-signing)");
    cmd->callback([prefix, &exitCode] { exitCode = RunKeygen(*prefix); });
}

}  // namespace host
