#pragma once
// The machine's LAN addresses, for the address that phones on the same
// network open.
#include <optional>
#include <string>
#include <vector>

namespace zelvora {

// The address list from the outward-facing address (first, when known) and
// the interface addresses (in order): no duplicates, no empty text, no
// "127.0.0.1", nothing beginning "169.254.".
std::vector<std::string> merge_lan_ips(const std::optional<std::string>& outward,
                                       const std::vector<std::string>& interfaces);

// That list for this machine: the outward-facing address towards a public
// address (nothing is sent), then the interfaces' IPv4 addresses.
std::vector<std::string> get_all_lan_ips();

// The address to show: the first of the list that begins "192.168.", "10."
// or "172.", else the first of the list, else "127.0.0.1".
std::string choose_local_ip(const std::vector<std::string>& ips);

// Neither "127.0.0.1" nor link-local.
bool is_connected_ip(const std::string& ip);

}  // namespace zelvora
