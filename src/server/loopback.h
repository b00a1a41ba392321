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

// The 403 reply for a request whose peer is not on this machine.
std::optional<HttpResponse> refuse_unless_loopback(const HttpRequest& request);

inline constexpr std::string_view kLoopbackOnlyMessage =
    "This request is only served to the program on this machine";

}  // namespace zelvora
