#include "network/host_lookup.hpp"

#include <boost/asio/ip/tcp.hpp>

#include "engine/exceptions.hpp"
#include "network/net.hpp"
#include "network/network_runtime.hpp"

namespace Script::Network {

std::vector<asio::ip::address> LookupHost(const std::optional<std::string>& host) {
    if (!host) throw engine::ArgumentNullException("host not set");
    std::vector<asio::ip::address> addresses;
    // The resolver reads an empty name as "this machine"; here it names nothing.
    if (host->empty()) return addresses;
    asio::ip::tcp::resolver resolver(NetworkRuntime::Instance().Context());
    error_code ec;
    // No "address configured" filter: a host with only loopback addresses of a
    // family must still resolve ::1 or 127.0.0.1.
    auto results = resolver.resolve(*host, "0", asio::ip::resolver_base::numeric_service, ec);
    if (ec) throw engine::IOException(ec.message());
    for (const auto& entry : results) {
        auto address = entry.endpoint().address();
        bool seen = false;
        for (const auto& a : addresses) seen = seen || a == address;
        if (!seen) addresses.push_back(address);
    }
    return addresses;
}

}  // namespace Script::Network
