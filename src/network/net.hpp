#pragma once
// The network layer's Asio is Boost's: the websocket client is built on
// Boost.Beast, which works only with Boost.Asio, and the socket client and
// the websocket client share one I/O context and one pool of threads
// (network_runtime.hpp). Code in this layer writes `asio::` and gets it.
#include <boost/system/error_code.hpp>

namespace boost::asio {}

namespace Script::Network {
namespace asio = ::boost::asio;
using error_code = ::boost::system::error_code;
}  // namespace Script::Network
