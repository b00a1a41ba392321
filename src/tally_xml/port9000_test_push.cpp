/*
 * Builds a Tally import envelope holding one sales voucher, posts it to a loopback port over
 * HTTP/1.1 and collects the answer until the peer closes the connection. The clock supplies the
 * voucher number and the caller the date; both go into the body, whose size must be known before
 * the request header is written. Each call has its own io_context and socket, so calls share
 * nothing. The reply comes back unparsed, status line and headers included, so the caller must
 * look inside it to learn whether the import worked.
 */
#include "tally_xml/port9000_test_push.h"

#include <array>
#include <boost/asio.hpp>
#include <string>

#include "platform/utf8.h"

namespace zelvora {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// A reply this large is no answer of our listener; stop rather than grow.
constexpr std::size_t kReplyLimit = 64u * 1024u * 1024u;

// Whole seconds are shortened, anything else stays exact: 2000 ms gives "2 s", 1500 ms gives "1500
// ms".
std::string seconds_text(std::chrono::milliseconds ms) {
    const auto count = ms.count();
    if (count % 1000 == 0) return std::to_string(count / 1000) + " s";
    return std::to_string(count) + " ms";
}

}  // namespace

std::string port9000_test_document(std::string_view number, Date day) {
    const std::string iso = day.iso();
    // Drops the dashes by position, so 2024-04-01 becomes 20240401.
    const std::string tally_day = iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
    std::string doc;
    doc += "<ENVELOPE>\n";
    doc += "  <HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>\n";
    doc += "  <BODY>\n";
    doc += "    <IMPORTDATA>\n";
    doc += "      <REQUESTDATA>\n";
    doc += "        <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n";
    doc += "          <VOUCHER VCHTYPE=\"Sales\" ACTION=\"Create\">\n";
    doc += "            <DATE>" + tally_day + "</DATE>\n";
    doc += "            <VOUCHERTYPENAME>Sales</VOUCHERTYPENAME>\n";
    doc += "            <VOUCHERNUMBER>TEST-P9000-";
    doc += number;
    doc += "</VOUCHERNUMBER>\n";
    doc += "            <PARTYLEDGERNAME>External Port 9000 Client</PARTYLEDGERNAME>\n";
    doc += "            <NARRATION>Automated Ingestion via Universal Port 9000 HTTP POST</NARRATION>\n";
    doc += "            <ALLLEDGERENTRIES.LIST>\n";
    doc += "              <LEDGERNAME>External Port 9000 Client</LEDGERNAME>\n";
    doc += "              <ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>\n";
    // The two entries must cancel out, -18500.00 against 18500.00; change both together.
    doc += "              <AMOUNT>-18500.00</AMOUNT>\n";
    doc += "            </ALLLEDGERENTRIES.LIST>\n";
    doc += "            <ALLLEDGERENTRIES.LIST>\n";
    doc += "              <LEDGERNAME>Sales Accounts</LEDGERNAME>\n";
    doc += "              <ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>\n";
    doc += "              <AMOUNT>18500.00</AMOUNT>\n";
    doc += "            </ALLLEDGERENTRIES.LIST>\n";
    doc += "          </VOUCHER>\n";
    doc += "        </TALLYMESSAGE>\n";
    doc += "      </REQUESTDATA>\n";
    doc += "    </IMPORTDATA>\n";
    doc += "  </BODY>\n";
    doc += "</ENVELOPE>";
    return doc;
}

std::string port9000_test_number() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Keeps at most four digits without padding: 1700001234 gives "1234", 1700000007 gives "7".
    // Numbers repeat after 10000 seconds, and a clock at or before the epoch gives "0".
    return std::to_string(seconds > 0 ? seconds % 10000 : 0);
}

Result<std::string> post_port9000_test_document(uint16_t port, std::chrono::milliseconds read_timeout,
                                                std::string_view number, Date day) {
    const std::string body = port9000_test_document(number, day);
    // Connection: close matters here, because the read loop below takes end of stream, not a
    // Content-Length, as the end of the reply.
    std::string request = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    request += body;

    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
    if (ec) return fail(ec.message());
    // asio::write repeats interrupted and partial writes until all is sent.
    asio::write(socket, asio::buffer(request), ec);
    if (ec) return fail(ec.message());

    std::string reply;
    std::array<char, 16384> chunk{};
    asio::steady_timer timer(io);
    for (;;) {
        // The timer is armed afresh for each read, so read_timeout limits the silence between
        // chunks, not the whole exchange.
        bool timed_out = false;
        boost::system::error_code read_ec;
        std::size_t got = 0;
        timer.expires_after(read_timeout);
        timer.async_wait([&](const boost::system::error_code& wait_ec) {
            if (wait_ec) return;
            timed_out = true;
            boost::system::error_code ignored;
            // Cancelling makes the pending read finish with operation_aborted, which lets run()
            // return.
            socket.cancel(ignored);
        });
        socket.async_read_some(asio::buffer(chunk), [&](const boost::system::error_code& e, std::size_t n) {
            read_ec = e;
            got = n;
            // Without this, run() would wait out the full timeout after every chunk.
            timer.cancel();
        });
        // A run() that has used up its work leaves the context stopped; the next one would return
        // at once without restart().
        io.restart();
        io.run();
        reply.append(chunk.data(), got);
        // Both tests are needed: a read that completed just as the timer fired still counts, and
        // the loop goes on.
        if (timed_out && read_ec == asio::error::operation_aborted) {
            return fail("Timed out after " + seconds_text(read_timeout) + " waiting for a reply from 127.0.0.1:" +
                        std::to_string(port));
        }
        if (read_ec == asio::error::eof) break;
        if (read_ec) return fail(read_ec.message());
        if (reply.size() > kReplyLimit) return fail("Reply from 127.0.0.1:" + std::to_string(port) + " is too large");
    }
    boost::system::error_code ignored;
    socket.close(ignored);
    // Checked on the whole reply, since a multi-byte character may be split between two chunks.
    if (!platform::is_valid_utf8(reply)) return fail("Reply from 127.0.0.1:" + std::to_string(port) + " is not valid UTF-8");
    return reply;
}

Result<std::string> send_test_xml_to_port9000(Date today, uint16_t port, std::chrono::milliseconds read_timeout) {
    return post_port9000_test_document(port, read_timeout, port9000_test_number(), today);
}

}  // namespace zelvora
