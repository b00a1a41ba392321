#pragma once
// The machine's own network addresses, as the LAN information needs them.
// Plain POSIX: this layer depends on nothing else of ours.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvora::platform {

// The IPv4 address of every interface that is up, in the order in which the
// system lists them (loopback and link-local included; callers filter).
// Empty when the list cannot be read.
std::vector<std::string> interface_ipv4_addresses();

// The local address that the system would send from to reach
// `target_ip`:`port`: a UDP socket bound to 0.0.0.0:0 is connected there and
// its local address read back. Connecting a UDP socket only picks a route,
// so nothing is ever sent. Nothing when any step fails or `target_ip` is not
// an IPv4 literal.
std::optional<std::string> outward_ipv4_address(const std::string& target_ip, uint16_t port);

}  // namespace zelvora::platform
