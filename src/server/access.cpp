/*
 * Decides from a request's Host and Origin headers whether it may go on. The Host value is split
 * into name and port and tested against the names this machine answers to; an Origin, when
 * present, goes through the same parser so that both can be compared field by field. Text is
 * lower-cased while parsing, which lets the later comparisons be plain equality. Nothing is kept
 * between calls.
 */
#include "server/access.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/address_v6.hpp>

#include "server/params.h"

namespace zelvora {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<uint16_t> parse_port(std::string_view text) {
    // The digit loop below also turns away signs such as "+80", whatever parse_int64 would take.
    // "00080" passes as 80, while "0" and "65536" fail the range check.
    if (text.empty() || text.size() > 5) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    auto value = parse_int64(text);
    if (!value || *value < 1 || *value > 65535) return std::nullopt;
    return static_cast<uint16_t>(*value);
}

bool is_ipv4(std::string_view host) {
    boost::system::error_code ec;
    boost::asio::ip::make_address_v4(std::string(host), ec);
    return !ec;
}

bool is_bracketed_ipv6(std::string_view host) {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    boost::system::error_code ec;
    boost::asio::ip::make_address_v6(std::string(host.substr(1, host.size() - 2)), ec);
    return !ec;
}

}  // namespace

std::optional<Authority> parse_authority(std::string_view text) {
    Authority out;
    std::string_view host = text;
    // Absent and empty differ: "host" leaves this unset and keeps port 80, but "host:" sets it to
    // empty text, which parse_port refuses.
    std::optional<std::string_view> port;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = text.substr(0, close + 1);
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
        }
    } else {
        // Splitting at the first colon means a bare "::1" leaves an empty host and is refused;
        // IPv6 needs its brackets.
        const std::size_t colon = text.find(':');
        if (colon != std::string_view::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
        }
    }
    if (host.empty()) return std::nullopt;
    for (char c : host) {
        // Names, IPv4 and bracketed IPv6 literals only; no user info, paths,
        // spaces or control characters.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_' || c == '[' || c == ']' || c == ':' || c == '%';
        if (!ok) return std::nullopt;
    }
    out.host = lower(host);
    if (port) {
        auto value = parse_port(*port);
        if (!value) return std::nullopt;
        out.port = *value;
    }
    return out;
}

bool is_allowed_host(const Authority& host, std::string_view own_host_name) {
    if (is_ipv4(host.host) || is_bracketed_ipv6(host.host)) return true;
    // A fully qualified name may end in the root's dot ("localhost.").
    std::string_view name = host.host;
    if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
    if (name == "localhost") return true;
    // Without this return an empty own name would make ".local" an accepted host below.
    if (own_host_name.empty()) return false;
    const std::string own = lower(own_host_name);
    if (name == own) return true;
    // Phones and laptops on the LAN reach the machine by its multicast-DNS
    // name: its own (first) label with ".local".
    const std::string label = own.substr(0, own.find('.'));
    // With the own name "desk.lan" this accepts "desk.lan.local" and "desk.local".
    return !label.empty() && (name == own + ".local" || name == label + ".local");
}

std::optional<std::string> access_refusal(std::optional<std::string_view> host,
                                          std::optional<std::string_view> origin,
                                          std::string_view own_host_name) {
    std::optional<Authority> addressed;
    if (host) {
        addressed = parse_authority(*host);
        if (!addressed || !is_allowed_host(*addressed, own_host_name)) return std::string(kForeignHostMessage);
    }
    // A request with neither header passes here; one with an Origin but no Host is refused below,
    // as there is nothing to compare it with.
    if (!origin) return std::nullopt;
    // A browser request from a page: it must be one of our own pages, served
    // from the very host and port that this request addresses.
    constexpr std::string_view kScheme = "http://";
    const std::string origin_text = lower(*origin);
    if (!addressed || !std::string_view(origin_text).starts_with(kScheme))
        return std::string(kForeignOriginMessage);
    auto from = parse_authority(std::string_view(origin_text).substr(kScheme.size()));
    if (!from || from->host != addressed->host || from->port != addressed->port)
        return std::string(kForeignOriginMessage);
    return std::nullopt;
}

}  // namespace zelvora
