#include "server/loopback.h"

#include <boost/asio/ip/address.hpp>
#include <string>

#include "server/access.h"
#include "server/respond.h"

namespace zelvora {

namespace {

std::optional<boost::asio::ip::address> parse_address(std::string_view text) {
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    return address;
}

}  // namespace

std::string_view peer_address(std::string_view client) {
    if (client.starts_with('[')) {
        const auto close = client.find(']');
        return close == std::string_view::npos ? client : client.substr(1, close - 1);
    }
    // The last colon, since unbracketed IPv6 has its own: "::1:5000" gives "::1".
    const auto colon = client.rfind(':');
    if (colon == std::string_view::npos) return client;
    return client.substr(0, colon);
}

bool is_loopback_address(std::string_view text) {
    const auto address = parse_address(text);
    if (!address) return false;
    if (address->is_v4()) return address->to_v4().is_loopback();
    const auto v6 = address->to_v6();
    // The plain IPv6 test accepts only ::1, so a mapped address is unwrapped first.
    if (v6.is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).is_loopback();
    return v6.is_loopback();
}

bool is_loopback_host(std::optional<std::string_view> host) {
    if (!host) return false;
    const auto authority = parse_authority(*host);
    if (!authority) return false;
    // Only literals and "localhost": a name that the network resolves (the
    // machine's multicast-DNS name, say) can be made to point at us by a
    // device that answers for it, and the page it served would then reach
    // these routes through the user's own browser.
    return authority->host == "127.0.0.1" || authority->host == "[::1]" || authority->host == "localhost";
}

std::optional<HttpResponse> refuse_unless_loopback(const HttpRequest& request) {
    if (!is_loopback_address(peer_address(request.client))) return respond_error_status(403, kLoopbackOnlyMessage);
    if (!is_loopback_host(request.header("Host"))) return respond_error_status(403, kLoopbackHostMessage);
    return std::nullopt;
}

}  // namespace zelvora
