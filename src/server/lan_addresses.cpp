/*
 * Gathers this machine's IPv4 addresses and picks the one to show. The platform calls are made
 * only in get_all_lan_ips; merging and choosing depend on their arguments alone. The merged order
 * matters, because the choice takes the first match.
 */
#include "server/lan_addresses.h"

#include <algorithm>

#include "platform/net_addresses.h"

namespace zelvora {

namespace {

// Any routable address picks the default route; the probe never sends.
constexpr const char* kProbeTarget = "1.1.1.1";

bool usable(const std::string& ip) { return !ip.empty() && is_connected_ip(ip); }

}  // namespace

bool is_connected_ip(const std::string& ip) { return ip != "127.0.0.1" && !ip.starts_with("169.254."); }

std::vector<std::string> merge_lan_ips(const std::optional<std::string>& outward,
                                       const std::vector<std::string>& interfaces) {
    std::vector<std::string> out;
    auto add = [&out](const std::string& ip) {
        if (usable(ip) && std::find(out.begin(), out.end(), ip) == out.end()) out.push_back(ip);
    };
    // Goes in first, so when an interface repeats this address the duplicate check drops the later
    // copy.
    if (outward) add(*outward);
    for (const auto& ip : interfaces) add(ip);
    return out;
}

std::vector<std::string> get_all_lan_ips() {
    return merge_lan_ips(platform::outward_ipv4_address(kProbeTarget, 80), platform::interface_ipv4_addresses());
}

std::string choose_local_ip(const std::vector<std::string>& ips) {
    if (ips.empty()) return "127.0.0.1";
    for (const auto& ip : ips)
        if (ip.starts_with("192.168.") || ip.starts_with("10.") || ip.starts_with("172.")) return ip;
    return ips.front();
}

}  // namespace zelvora
