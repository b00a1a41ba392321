#pragma once
// Who may talk to the API. It is open to the LAN without credentials, so the
// checks are about browsers: a page from another origin must not read or
// change the books, and a host name that resolves to us by DNS rebinding
// must not pass for our own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

struct Authority {
    std::string host;  // lower-cased; an IPv6 literal keeps its brackets
    uint16_t port = 80;
};

// "host", "host:port", "[v6]" or "[v6]:port"; the port defaults to 80.
std::optional<Authority> parse_authority(std::string_view text);

// An IPv4 literal, a bracketed IPv6 literal, "localhost", `own_host_name` or
// that name with ".local" (names compared without regard to case, each also
// with a trailing dot).
bool is_allowed_host(const Authority& host, std::string_view own_host_name);

// The refusal text for a request with these headers, or nothing when it may
// go on. A request without Origin is not a cross-origin browser request; one
// with Origin must come from http:// and the Host it addresses.
std::optional<std::string> access_refusal(std::optional<std::string_view> host,
                                          std::optional<std::string_view> origin,
                                          std::string_view own_host_name);

inline constexpr std::string_view kForeignOriginMessage = "Cross-origin requests are not allowed";
inline constexpr std::string_view kForeignHostMessage =
    "Requests must address this machine by its IP address or its own name";

}  // namespace zelvora
