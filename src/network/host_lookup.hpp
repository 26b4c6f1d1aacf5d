#pragma once
// The blocking name lookup of the socket client.
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "network/net.hpp"

namespace Script::Network {

// Every IP address of `host` (a name or an address literal), in the order the
// system resolver gives them. An empty name has no addresses. Throws
// engine::ArgumentNullException when no host is given and engine::IOException
// with the resolver's text when the lookup fails.
std::vector<asio::ip::address> LookupHost(const std::optional<std::string>& host);

}  // namespace Script::Network
