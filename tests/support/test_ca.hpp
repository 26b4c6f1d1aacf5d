#pragma once
// A certificate authority made for one test with the openssl command, and a
// server certificate it signed for the name "localhost" only (so reaching
// the same server as 127.0.0.1 fails the host-name check).
#include <string>

#include "support/temp_dir.hpp"

namespace ferlow_test {

class TestCa {
public:
    TestCa();
    const std::string& CaFile() const { return ca_; }
    const std::string& CertFile() const { return cert_; }
    const std::string& KeyFile() const { return key_; }

private:
    TempDir dir_;
    std::string ca_, cert_, key_;
};

}  // namespace ferlow_test
