/*
 * Runs one openssl shell script in a temporary folder to make the authority's key and certificate,
 * then a server key and a certificate signed by that authority. The folder belongs to the object,
 * so the paths it hands out are good only while it lives.
 */
#include "support/test_ca.hpp"

#include <cstdlib>
#include <stdexcept>

namespace ferlow_test {

TestCa::TestCa() {
    const std::string d = dir_.str();
    ca_ = d + "/ca.pem";
    cert_ = d + "/server.pem";
    key_ = d + "/server.key";
    // Written before the script runs, because its last openssl command reads this file through
    // -extfile.
    dir_.Write("san.ext", "subjectAltName=DNS:localhost\n");
    const std::string script =
        "cd '" + d + "' && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=ferlow-test-ca -keyout ca.key -out ca.pem && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost -keyout server.key -out server.csr && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext "
        "-out server.pem";
    if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("openssl could not make the test certificates");
}

}  // namespace ferlow_test
