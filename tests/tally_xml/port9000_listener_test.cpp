/*
 * Drives the listener over real connections and checks each outcome from three sides: the HTTP
 * reply, the counters and log in the shared state, and the rows in the books. Exports, status
 * requests, refused requests and oversized bodies must leave the counters alone, while an import
 * push is counted even when it fails. Other tests cover a port in use, a stalled client and a very
 * large body. The last test leaves the fixture and runs the blocking start call under a control
 * object.
 */
#include <gtest/gtest.h>

#include <regex>

#include "port9000_fixture.h"
#include "tally_xml/tally_xml_engine.h"

namespace zelvora {
namespace {

using port9000_testing::http_request;
using port9000_testing::ListenerTest;
using port9000_testing::post;
using port9000_testing::Reply;
namespace http = boost::beast::http;

// The message as it stands inside the reply, with its angle brackets escaped. The log keeps the
// plain form.
constexpr const char* kNoElements =
    "No &lt;VOUCHER&gt;, &lt;LEDGER&gt;, or &lt;STOCKITEM&gt; elements found in XML payload. "
    "Please verify that this is a valid XML file.";

std::string export_request(std::string_view request, std::string_view report) {
    return "<ENVELOPE><HEADER><TALLYREQUEST>" + std::string(request) +
           "</TALLYREQUEST></HEADER><BODY><EXPORTDATA><REQUESTDESC><REPORTNAME>" + std::string(report) +
           "</REPORTNAME></REQUESTDESC></EXPORTDATA></BODY></ENVELOPE>";
}

// Holds one voucher and two ledgers, so a full import reports 3 records. The voucher balances:
// -2500.00 on the party's side against 2500.00 on the sales side.
const char* kVoucherAndTwoLedgers = R"(<ENVELOPE><BODY><IMPORTDATA><REQUESTDATA>
<TALLYMESSAGE><LEDGER NAME="Kestrel Mart"><NAME>Kestrel Mart</NAME><PARENT>Sundry Debtors</PARENT></LEDGER></TALLYMESSAGE>
<TALLYMESSAGE><LEDGER NAME="Counter Sales"><NAME>Counter Sales</NAME><PARENT>Sales Accounts</PARENT></LEDGER></TALLYMESSAGE>
<TALLYMESSAGE><VOUCHER VCHTYPE="Sales">
  <DATE>20261101</DATE><VOUCHERTYPENAME>Sales</VOUCHERTYPENAME><VOUCHERNUMBER>KM-1</VOUCHERNUMBER>
  <PARTYLEDGERNAME>Kestrel Mart</PARTYLEDGERNAME>
  <ALLLEDGERENTRIES.LIST><LEDGERNAME>Kestrel Mart</LEDGERNAME><ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE><AMOUNT>-2500.00</AMOUNT></ALLLEDGERENTRIES.LIST>
  <ALLLEDGERENTRIES.LIST><LEDGERNAME>Counter Sales</LEDGERNAME><ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><AMOUNT>2500.00</AMOUNT></ALLLEDGERENTRIES.LIST>
</VOUCHER></TALLYMESSAGE>
</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>)";

TEST_F(ListenerTest, MethodOutcomes) {
    const std::string status_doc = port9000::status_document(port_);
    const std::string origin = "http://evil.example";
    struct Case {
        const char* name;
        http::verb verb;
        std::string target;
        std::string body;
        std::map<std::string, std::string> headers;
        int status;
        std::string expected_body;
        std::vector<std::pair<std::string, std::string>> expected_headers;
    };
    const std::vector<std::pair<std::string, std::string>> xml_headers = {
        {"Content-Type", "text/xml; charset=utf-8"}, {"Access-Control-Allow-Origin", "*"}};
    // The same GET is answered with 200 when it has no Origin header and with 403 when it has one.
    // The literal origin "null", which browsers send for pages without a usable origin, is refused
    // as well.
    const Case cases[] = {
        {"GET of the root", http::verb::get, "/", "", {}, 200, status_doc, xml_headers},
        {"GET of any path and query", http::verb::get, "/some/path?x=1&y", "", {}, 200, status_doc, xml_headers},
        {"preflight", http::verb::options, "/", "", {}, 200, "",
         {{"Access-Control-Allow-Origin", "*"},
          {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
          {"Access-Control-Allow-Headers", "Content-Type, Authorization"}}},
        {"PUT", http::verb::put, "/", "<ENVELOPE/>", {}, 500, "", {}},
        {"DELETE", http::verb::delete_, "/x", "", {}, 500, "", {}},
        // Requests that a web page makes through the browser are refused.
        {"GET from a page", http::verb::get, "/", "", {{"Origin", origin}}, 403, "", {}},
        {"preflight from a page", http::verb::options, "/", "", {{"Origin", origin}}, 403, "", {}},
        {"import from a page", http::verb::post, "/", kVoucherAndTwoLedgers, {{"Origin", origin}}, 403, "", {}},
        {"export from a page", http::verb::post, "/", export_request("Export Data", "List of Ledgers"),
         {{"Origin", "null"}}, 403, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = http_request(port_, c.verb, c.target, c.body, c.headers);
        EXPECT_EQ(reply.status, c.status);
        // The wording of a refusal is left open. For the other statuses the body must match
        // exactly, and with a 500 it is empty.
        if (c.status != 403) {
            EXPECT_EQ(reply.body, c.expected_body);
        }
        for (const auto& [name, value] : c.expected_headers) {
            // Must stop the test here, because at() throws for a header that is missing.
            ASSERT_TRUE(reply.has(name)) << name;
            EXPECT_EQ(reply.headers.at(name), value);
        }
        // With this header on a refusal, the browser would let the page read the reply.
        if (c.status != 200) {
            EXPECT_FALSE(reply.has("Access-Control-Allow-Origin"));
        }
    }
    // None of these is an import push: nothing counted, nothing written.
    EXPECT_EQ(state_->total_requests(), 0u);
    EXPECT_TRUE(state_->snapshot().logs.empty());
    EXPECT_FALSE(*db_->get_voucher_by_id(1000));
    const auto ledgers = db_->get_ledgers(1);
    // One of the refused POST requests carried this ledger, so its absence shows that the 403 came
    // without an import.
    for (const Ledger& l : *ledgers) EXPECT_NE(l.name, "Kestrel Mart");
}

TEST_F(ListenerTest, ExportRequestsAnswerWithTheBooksAndAreNotCounted) {
    const auto companies = db_->get_companies();
    const auto ledgers = db_->get_ledgers(1);
    const auto vouchers = db_->get_vouchers(1, 1000);
    ASSERT_TRUE(companies.ok() && ledgers.ok() && vouchers.ok());
    // The expected documents are built from the same books that the listener reads, so the test
    // holds whatever the books contain. It pins that the engine's output is sent unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {export_request("Export Data", "List of Companies"), TallyXmlEngine::export_companies_to_xml(*companies)},
        {export_request("Export", "List of Ledgers"), TallyXmlEngine::export_ledgers_to_xml(*ledgers)},
        {export_request("EXPORT DATA", "Day Book"), TallyXmlEngine::export_vouchers_to_xml(*vouchers)},
    };
    for (const auto& [body, document] : cases) {
        SCOPED_TRACE(body);
        // Not const, since operator[] inserts an empty value for a missing header; the comparison
        // then fails instead of throwing.
        Reply reply = post(port_, body);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, document);
        EXPECT_EQ(reply.headers["Content-Type"], "text/xml; charset=utf-8");
    }
    EXPECT_EQ(state_->total_requests(), 0u);
}

// A failed import is still answered with HTTP 200. The failure shows in the reply document and in
// the log entry, so a client has to read the body to learn of it.
TEST_F(ListenerTest, FailedPushesAreLoggedAsErrors) {
    struct Case {
        const char* name;
        std::string body;
        // What the log entry must show, which is not always what was sent: the body that is not
        // UTF-8 is logged with 0 bytes.
        uint64_t payload_bytes;
    };
    // The spaces around the words stop this from being an export request, so it goes to the
    // importer, which finds no records in it.
    const std::string spaced = export_request(" Export Data ", "List of Companies");
    const Case cases[] = {
        {"export words with spaces are an import", spaced, spaced.size()},
        {"empty body", "", 0},
        {"body that is not UTF-8", "\xFF\xFE<LEDGER><NAME>Bad</NAME></LEDGER>", 0},
    };
    uint64_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = post(port_, c.body);
        ++count;
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, port9000::error_document(
                                  "No <VOUCHER>, <LEDGER>, or <STOCKITEM> elements found in XML payload. "
                                  "Please verify that this is a valid XML file."));
        // The comparison above escapes through error_document itself; this one looks for the
        // escaped text literally, so a change in the escaping cannot go unnoticed on both sides.
        EXPECT_NE(reply.body.find(std::string("<LINEERROR>") + kNoElements + "</LINEERROR>"), std::string::npos);
        const Port9000Status status = state_->snapshot();
        EXPECT_EQ(status.total_requests, count);
        EXPECT_EQ(status.total_vouchers_imported, 0u);
        // Logs are kept newest first, so the front entry belongs to the push just made. Ids start
        // at 1 and so equal the running count.
        const Port9000Log& log = status.logs.front();
        EXPECT_EQ(log.id, count);
        EXPECT_EQ(log.status, "ERROR");
        EXPECT_EQ(log.vouchers_imported, 0u);
        EXPECT_EQ(log.payload_bytes, c.payload_bytes);
        EXPECT_EQ(log.message.rfind("No <VOUCHER>", 0), 0u);
    }
}

TEST_F(ListenerTest, SuccessfulPushCountsVouchersAndMasters) {
    const Reply reply = post(port_, kVoucherAndTwoLedgers);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, port9000::success_document(3));

    const Port9000Status status = state_->snapshot();
    EXPECT_EQ(status.total_requests, 1u);
    // Despite its name, this total includes ledgers: one voucher and two ledgers make 3. The
    // reply's CREATED value and the log message use the same number.
    EXPECT_EQ(status.total_vouchers_imported, 3u);
    ASSERT_EQ(status.logs.size(), 1u);
    const Port9000Log& log = status.logs.front();
    EXPECT_EQ(log.id, 1u);
    EXPECT_EQ(log.method, "POST");
    EXPECT_EQ(log.status, "SUCCESS");
    EXPECT_EQ(log.vouchers_imported, 3u);
    EXPECT_EQ(log.message, "Successfully imported 3 voucher(s)");
    EXPECT_EQ(log.payload_bytes, std::string(kVoucherAndTwoLedgers).size());
    // The client's port and the time differ from run to run, so only their format is checked.
    EXPECT_TRUE(std::regex_match(log.client, std::regex(R"(127\.0\.0\.1:\d{1,5})"))) << log.client;
    EXPECT_TRUE(std::regex_match(log.timestamp, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
        << log.timestamp;

    bool found = false;
    const auto vouchers = db_->get_vouchers(1, 10);
    for (const Voucher& v : *vouchers) {
        if (v.voucher_number != "KM-1") continue;
        found = true;
        // The document's 20261101 is stored with hyphens. The total is the 2500 of one side of the
        // voucher, not the sum of both sides.
        EXPECT_EQ(v.date, "2026-11-01");
        EXPECT_DOUBLE_EQ(v.total_amount, 2500.0);
    }
    // Without this check the loop would pass just as well if the voucher were missing.
    EXPECT_TRUE(found);
}

TEST_F(ListenerTest, FiftyOnePushesKeepIdsFiftyOneToTwo) {
    // An empty body is enough to add a log entry. With 51 pushes and room for 50 entries, id 1
    // drops out, leaving 51 at the front and 2 at the back, while the request total keeps
    // counting.
    for (int i = 0; i < 51; ++i) ASSERT_EQ(post(port_, "").status, 200);
    const Port9000Status status = state_->snapshot();
    EXPECT_EQ(status.total_requests, 51u);
    ASSERT_EQ(status.logs.size(), 50u);
    EXPECT_EQ(status.logs.front().id, 51u);
    EXPECT_EQ(status.logs.back().id, 2u);
}

TEST_F(ListenerTest, ALargePushIsImportedWhole) {
    // Some 13 MiB: every voucher comes in, the last as surely as the first.
    constexpr int kVouchers = 3000;
    const std::string narration(4000, 'n');
    std::string body = "<ENVELOPE><BODY><IMPORTDATA><REQUESTDATA>";
    for (int i = 0; i < kVouchers; ++i) {
        // The numbers run from BIG-0 to BIG-2999, so no voucher in the document clashes with
        // another.
        body += "<TALLYMESSAGE><VOUCHER VCHTYPE=\"Journal\"><DATE>20261101</DATE>"
                "<VOUCHERTYPENAME>Journal</VOUCHERTYPENAME><VOUCHERNUMBER>BIG-" + std::to_string(i) +
                "</VOUCHERNUMBER><NARRATION>" + narration +
                "</NARRATION><ALLLEDGERENTRIES.LIST><LEDGERNAME>Kestrel Mart</LEDGERNAME>"
                "<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE><AMOUNT>-10.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
                "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Counter Sales</LEDGERNAME><ISDEEMEDPOSITIVE>No"
                "</ISDEEMEDPOSITIVE><AMOUNT>10.00</AMOUNT></ALLLEDGERENTRIES.LIST></VOUCHER></TALLYMESSAGE>";
    }
    body += "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>";
    // The narrations alone give 12,000,000 bytes and the bound is 12,582,912, so the markup has to
    // add about 195 bytes per voucher. A request parser left at Beast's default of 1 MiB would
    // refuse such a body.
    ASSERT_GT(body.size(), 12u << 20);
    // The limit of -1 asks for the whole list. Under a fixed limit both counts could stop at the
    // same value and hide missing vouchers.
    const auto before = db_->get_vouchers(1, -1)->size();

    const Reply reply = post(port_, body);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, port9000::success_document(kVouchers));
    EXPECT_EQ(db_->get_vouchers(1, -1)->size(), before + kVouchers);
    // Without a reference, auto copies the entry, so it does not matter how long the snapshot
    // lives.
    const auto log = state_->snapshot().logs.front();
    EXPECT_EQ(log.payload_bytes, body.size());
    EXPECT_EQ(log.vouchers_imported, static_cast<std::size_t>(kVouchers));
}

TEST_F(ListenerTest, ABusyPortCannotBeBoundTwice) {
    // The fixture's listener holds this port for the whole test, so the second bind must fail, and
    // its error must name the address and port.
    auto second = Port9000Listener::bind(db_, state_, port_);
    ASSERT_FALSE(second.ok());
    EXPECT_NE(second.error().find("127.0.0.1:" + std::to_string(port_)), std::string::npos);

    // On success this call would serve on the test's own thread and not come back, so returning at
    // all is part of what is checked. Its error must be the text from bind, unchanged.
    const Status started = start_tally_port9000_server(db_, state_, port_);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), second.error());
    // The first listener serves on.
    EXPECT_EQ(http_request(port_, http::verb::get, "/").status, 200);
}

TEST_F(ListenerTest, ASlowClientDoesNotHoldUpOthers) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket slow(io);
    slow.connect({asio::ip::make_address_v4("127.0.0.1"), port_});
    // The head announces 100 bytes and only the 4 of "<ENV" follow, so this request stays
    // incomplete for the rest of the test.
    const std::string partial = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n<ENV";
    asio::write(slow, asio::buffer(partial));

    // Sent while the slow connection is still open. A listener that finished one connection before
    // taking the next would leave this request waiting.
    const Reply reply = http_request(port_, http::verb::get, "/");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, port9000::status_document(port_));
    // The half-sent push is not counted merely because its head has arrived.
    EXPECT_EQ(state_->total_requests(), 0u);
}

TEST_F(ListenerTest, BodiesPastTheLimitAreRefusedUnread) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address_v4("127.0.0.1"), port_});
    // Announces one byte more than the limit and sends no body at all, so the reply can rest only
    // on the Content-Length value.
    const std::string head = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                             std::to_string(port9000::kBodyLimit + 1) + "\r\n\r\n";
    asio::write(socket, asio::buffer(head));
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    EXPECT_EQ(res.result_int(), 413u);
    EXPECT_EQ(res.body(), port9000::error_document("The pushed document is larger than the 64 MiB limit; "
                                                   "nothing was imported"));
    // Unlike a failed import, a body refused for its size is not counted as a request.
    EXPECT_EQ(state_->total_requests(), 0u);
    EXPECT_EQ(http_request(port_, http::verb::get, "/").status, 200);
}

TEST(Port9000Start, ServesOnTheCallingThreadUntilStopped) {
    testing::TempDir books;
    auto db = Database::open(books.file("books.sqlite"));
    ASSERT_TRUE(db.ok()) << db.error();
    auto state = std::make_shared<Port9000State>();
    auto control = std::make_shared<Port9000Control>();
    // Starts out as a failure, so a good result at the end must come from the call on the thread.
    Status result = fail("not run");
    std::thread serving([&] { result = start_tally_port9000_server(*db, state, 0, control); });
    // The start call is given port 0, so the real port is known only once it has bound. The
    // control object passes that port from the serving thread to this one, and no request can be
    // addressed before then.
    const auto port = control->wait_until_bound();
    ASSERT_TRUE(port.has_value());
    EXPECT_NE(*port, 0);
    const Reply reply = http_request(*port, http::verb::get, "/");
    EXPECT_EQ(reply.body, port9000::status_document(*port));
    // The order matters: the serving thread ends when the start call returns, and that call goes
    // on serving until it is told to stop. Reading the result is sound only after join(), because
    // the other thread writes it.
    control->stop();
    serving.join();
    EXPECT_TRUE(result.ok());
}

}  // namespace
}  // namespace zelvora
