/*
 * Classifies a sentence about a transaction, either by asking an HTTP service on the loopback
 * address or by keyword rules. The service call runs connect, write and read as chained callbacks
 * on an io_context of its own, so it blocks the calling thread until the exchange ends or times
 * out. The rule engine folds the text once and then takes the first keyword list that matches for
 * each decision. The two paths share no state, and choosing between them is left to the caller.
 */
#include "server/decision.h"

#include <array>
#include <functional>
#include <boost/asio.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "tally_xml/port9000_server.h"

namespace zelvora {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// Only the exact text "POST" sends a body; any other method becomes a GET and the body is dropped.
// A POST without a body sends "{}" with a Content-Length of 2.
std::string rav_request_text(std::string_view path, std::string_view method, std::optional<std::string_view> body) {
    std::string out;
    if (method == "POST") {
        const std::string_view payload = body ? *body : std::string_view("{}");
        out += "POST ";
        out += path;
        out += " HTTP/1.1\r\nHost: 127.0.0.1:9195\r\nContent-Type: application/json\r\nContent-Length: ";
        out += std::to_string(payload.size());
        out += "\r\nConnection: close\r\n\r\n";
        out += payload;
    } else {
        out += "GET ";
        out += path;
        out += " HTTP/1.1\r\nHost: 127.0.0.1:9195\r\nConnection: close\r\n\r\n";
    }
    return out;
}

Result<std::string> query_rav_service(const DecisionService& service, std::string_view path, std::string_view method,
                                      std::optional<std::string_view> body) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), service.port);
    // The pending operations refer to this text, the buffer and the answer without copying them,
    // so all three must live until io.run() returns.
    const std::string request = rav_request_text(path, method, body);
    std::string answer;
    std::array<char, 16 * 1024> buffer{};
    error_code failure;

    // Each step arms the stream's deadline; a step that does not finish in
    // time ends with beast::error::timeout and the socket closed.
    std::function<void()> read_more;
    read_more = [&] {
        stream.async_read_some(asio::buffer(buffer), [&](error_code ec, std::size_t n) {
            // Appending comes before the error checks so that bytes delivered along with an error
            // are counted too. The next read starts only after this, so the buffer never serves
            // two reads at once.
            answer.append(buffer.data(), n);
            // With "Connection: close" the end of the stream marks the end of the answer, so this
            // is success and leaves `failure` unset.
            if (ec == asio::error::eof) return;
            if (ec) {
                failure = ec;
                return;
            }
            read_more();
        });
    };
    stream.expires_after(service.write_timeout);
    stream.async_connect(endpoint, [&](error_code ec) {
        if (ec) {
            failure = ec;
            return;
        }
        stream.expires_after(service.write_timeout);
        asio::async_write(stream, asio::buffer(request), [&](error_code write_ec, std::size_t) {
            if (write_ec) {
                failure = write_ec;
                return;
            }
            // Set once before the first read and not renewed in read_more, so a service that
            // trickles its bytes cannot stretch the time-out.
            stream.expires_after(service.read_timeout);
            read_more();
        });
    });
    io.run();
    error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);

    // A partial answer is discarded when a later read fails or times out.
    if (failure) return fail(failure.message());
    if (!port9000::is_valid_utf8(answer)) return fail("the answer is not valid UTF-8");
    const auto blank = answer.find("\r\n\r\n");
    if (blank == std::string::npos) return answer;
    return answer.substr(blank + 4);
}

std::string fold_for_needles(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The text is walked byte by byte. The two special characters take three and two bytes, so
        // `i` skips the rest of each; substr shortens itself near the end, which keeps the
        // look-ahead in range.
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if (text.substr(i, 3) == "\xE2\x84\xAA") {  // U+212A KELVIN SIGN -> k
            out += 'k';
            i += 2;
        } else if (text.substr(i, 2) == "\xC4\xB0") {  // U+0130 -> i + U+0307
            out += "i\xCC\x87";
            i += 1;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// Finds needles inside longer words as well: "prepaid" matches "paid". The text must already be
// folded, since the needles are lower case.
bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
    for (auto needle : needles)
        if (text.find(needle) != std::string_view::npos) return true;
    return false;
}

JsonValue decision(const std::string& choice, double confidence) {
    JsonValue out = JsonValue::object();
    out["choice"] = choice;
    out["confidence"] = confidence;
    JsonValue probabilities = JsonValue::object();
    probabilities[choice] = confidence;
    out["probabilities"] = std::move(probabilities);
    return out;
}

}  // namespace

JsonValue fallback_rav_decide(std::string_view text) {
    const std::string lower = fold_for_needles(text);

    std::string type = "Journal";
    // The order of the lists settles texts that match several: "cheque received for invoice" is a
    // Receipt, because "received" is tested before "invoice". Its mode becomes Bank through
    // "cheque".
    if (contains_any(lower, {"paid", "diya", "payment", "kharcha", "gpay kiya", "debited", "spent", "sent to"}))
        type = "Payment";
    else if (contains_any(lower, {"received", "mila", "receipt", "got from", "credited"}))
        type = "Receipt";
    else if (contains_any(lower, {"sold", "sale", "bikri", "invoice"}))
        type = "Sales";
    else if (contains_any(lower, {"bought", "purchase", "khareeda"}))
        type = "Purchase";
    else if (contains_any(lower, {"contra", "deposit", "withdraw"}))
        type = "Contra";

    std::string mode = "Cash";
    if (contains_any(lower, {"gpay", "phonepe", "paytm", "upi"}))
        mode = "UPI";
    else if (contains_any(lower, {"bank", "sbi", "hdfc", "cheque"}))
        mode = "Bank";

    const double blocked = contains_any(lower, {"food", "restaurant", "catering", "personal", "vehicle repair",
                                                "car repair", "gym", "club"})
                               ? 0.94
                               : 0.04;

    // The voucher type outranks the keywords, so a Purchase is a Supplier Payment even when the
    // text names furniture. The first list repeats the default on purpose: "rent for machinery"
    // stops there and does not become a Fixed Asset. The space in "ac " keeps "account" from
    // matching.
    std::string nature = "Indirect Expense";
    if (type == "Purchase")
        nature = "Supplier Payment";
    else if (type == "Sales")
        nature = "Customer Receipt";
    else if (contains_any(lower, {"rent", "salary", "tea", "stationery", "electricity"}))
        nature = "Indirect Expense";
    else if (contains_any(lower, {"freight", "wages", "cartage"}))
        nature = "Direct Expense";
    else if (contains_any(lower, {"computer", "machinery", "furniture", "ac "}))
        nature = "Fixed Asset";

    JsonValue blocked_credit = JsonValue::object();
    blocked_credit["noul"] = blocked;
    JsonValue out = JsonValue::object();
    // The entries carry no labels, so their position tells them apart: type, mode, blocked credit,
    // nature. The third has a shape of its own, without a choice.
    out["decisions"] = JsonValue::array({decision(type, 0.88), decision(mode, 0.9), std::move(blocked_credit),
                                         decision(nature, 0.85)});
    out["engine"] = "fallback-native-rule-engine";
    out["fallback"] = true;
    out["latency_ms"] = 0.5;
    // Echoes the text as given, not the folded form.
    out["state"] = std::string(text);
    out["success"] = true;
    return out;
}

}  // namespace zelvora
