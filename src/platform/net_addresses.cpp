/*
 * Finds the machine's IPv4 addresses in two ways: by listing what the interfaces carry, and by
 * asking the kernel which local address a route to a given target would use. Both turn the binary
 * address into dotted text through the same helper, and both report failure as an empty result,
 * not as an error.
 */
#include "platform/net_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelvora::platform {

namespace {

std::optional<std::string> ipv4_text(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::vector<std::string> interface_ipv4_addresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
        if (!(it->ifa_flags & IFF_UP)) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (auto text = ipv4_text(address->sin_addr)) out.push_back(std::move(*text));
    }
    // The text has been copied out by now; the list belongs to us and is freed once, after the
    // walk.
    freeifaddrs(list);
    return out;
}

std::optional<std::string> outward_ipv4_address(const std::string& target_ip, uint16_t port) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (inet_pton(AF_INET, target_ip.c_str(), &target.sin_addr) != 1) return std::nullopt;

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // The order matters: the local address is known only once connect has picked a route, so
    // getsockname comes last. A failing step skips the rest and leaves the result empty, and the
    // socket is closed either way.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 &&
        connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_family == AF_INET)
        result = ipv4_text(local.sin_addr);
    close(fd);
    return result;
}

}  // namespace zelvora::platform
