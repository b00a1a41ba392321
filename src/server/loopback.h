#pragma once
// Routes that name a path on this machine, or end the program, are for the
// program's own window only: the API is open to the LAN without credentials,
// and a phone on the network must not read local files or stop the books.
#include <optional>
#include <string_view>

#include "server/http_message.h"

namespace zelvora {

// The address part of a peer as the server records it, "address:port"
// (for IPv6 "v6:port" or "[v6]:port"): everything before the last colon.
std::string_view peer_address(std::string_view client);

// 127.0.0.0/8, ::1 and IPv4-mapped loopback (::ffff:127.x.y.z). Anything
// that is not an address literal is not loopback.
bool is_loopback_address(std::string_view address);

// A Host header naming this machine by "127.0.0.1", "[::1]" or "localhost",
// with or without a port.
bool is_loopback_host(std::optional<std::string_view> host);

// The 403 reply for a request whose peer is not on this machine, or that
// addresses it by any other name than is_loopback_host allows.
std::optional<HttpResponse> refuse_unless_loopback(const HttpRequest& request);

inline constexpr std::string_view kLoopbackOnlyMessage =
    "This request is only served to the program on this machine";
inline constexpr std::string_view kLoopbackHostMessage =
    "This request must address this machine as 127.0.0.1, [::1] or localhost";

}  // namespace zelvora
