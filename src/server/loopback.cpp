/*
 * Decides from the recorded peer text whether a request came from this machine. The port is cut
 * off, the rest is parsed as an address literal, and text that does not parse counts as remote. An
 * empty result means the request may go on, so a handler must ask before it acts and return the
 * reply if there is one.
 */
#include "server/loopback.h"

#include <boost/asio/ip/address.hpp>
#include <string>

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

std::optional<HttpResponse> refuse_unless_loopback(const HttpRequest& request) {
    if (is_loopback_address(peer_address(request.client))) return std::nullopt;
    return respond_error_status(403, kLoopbackOnlyMessage);
}

}  // namespace zelvora
