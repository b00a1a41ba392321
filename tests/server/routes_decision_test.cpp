// The smart-entry decision: the keyword rule engine, the client of the
// decision service against stub services on free loopback ports, and both
// routes.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <functional>
#include <thread>

#include "models/json.h"
#include "server/decision.h"
#include "server_fixture.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The four answers of one reply, flattened so that a table row can list them in the order of the
// "decisions" array.
struct Decided {
    std::string type, mode;
    double blocked;
    std::string nature;
};

// Picks the answers by position, not by name: entries 0, 1 and 3 carry a "choice" string, entry 2
// carries only a number. Moving an entry in the reply would upset every row of the phrase table.
Decided decided(const JsonValue& reply) {
    const auto& d = reply["decisions"];
    return {d[0]["choice"].get<std::string>(), d[1]["choice"].get<std::string>(), d[2]["noul"].get<double>(),
            d[3]["choice"].get<std::string>()};
}

// Words are looked for anywhere in the lower-cased text, list by list, and the first list that
// matches wins. The defaults are Journal, Cash, 0.04 and Indirect Expense. Purchase and Sales fix
// the nature by themselves; for other types it comes from the text. In "cash deposit at SBI",
// "deposit" gives Contra and the bank name gives Bank, although the word "cash" is there too.
// "vehicle repair" scores 0.94 but "vehicle service" 0.04, so "vehicle" alone does not block the
// credit.
TEST(RuleEngine, PhraseTable) {
    struct Case {
        const char* text;
        Decided want;
    } cases[] = {
        {"paid 500 for tea via gpay", {"Payment", "UPI", 0.04, "Indirect Expense"}},
        {"received cheque from Dhanvek", {"Receipt", "Bank", 0.04, "Indirect Expense"}},
        {"sold goods and paid freight", {"Payment", "Cash", 0.04, "Direct Expense"}},  // Payment needles first
        {"bought a computer", {"Purchase", "Cash", 0.04, "Supplier Payment"}},         // type decides nature
        {"wholesale lot", {"Sales", "Cash", 0.04, "Customer Receipt"}},                // "sale" inside a word
        {"Invoice 42 raised", {"Sales", "Cash", 0.04, "Customer Receipt"}},
        {"khareeda maal", {"Purchase", "Cash", 0.04, "Supplier Payment"}},
        {"cash deposit at SBI", {"Contra", "Bank", 0.04, "Indirect Expense"}},
        {"WITHDRAW 2000 PHONEPE", {"Contra", "UPI", 0.04, "Indirect Expense"}},
        {"rent diya", {"Payment", "Cash", 0.04, "Indirect Expense"}},
        {"500 kharcha", {"Payment", "Cash", 0.04, "Indirect Expense"}},
        {"Rs 900 debited from HDFC", {"Payment", "Bank", 0.04, "Indirect Expense"}},
        {"spent on wages", {"Payment", "Cash", 0.04, "Direct Expense"}},
        {"sent to Ravi by paytm", {"Payment", "UPI", 0.04, "Indirect Expense"}},
        {"got from customer upi", {"Receipt", "UPI", 0.04, "Indirect Expense"}},
        {"2000 credited to bank", {"Receipt", "Bank", 0.04, "Indirect Expense"}},
        {"paisa mila", {"Receipt", "Cash", 0.04, "Indirect Expense"}},
        {"bikri 300", {"Sales", "Cash", 0.04, "Customer Receipt"}},
        {"journal for machinery", {"Journal", "Cash", 0.04, "Fixed Asset"}},
        {"new ac unit", {"Journal", "Cash", 0.04, "Fixed Asset"}},    // "ac " with its blank
        {"new unit ac", {"Journal", "Cash", 0.04, "Indirect Expense"}},  // no blank at the end
        {"furniture cartage", {"Journal", "Cash", 0.04, "Direct Expense"}},  // earlier list first
        {"electricity bill", {"Journal", "Cash", 0.04, "Indirect Expense"}},
        {"", {"Journal", "Cash", 0.04, "Indirect Expense"}},
        // Blocked input-tax credit.
        {"RESTAURANT dinner", {"Journal", "Cash", 0.94, "Indirect Expense"}},
        {"food paid", {"Payment", "Cash", 0.94, "Indirect Expense"}},
        {"catering for staff", {"Journal", "Cash", 0.94, "Indirect Expense"}},
        {"personal use", {"Journal", "Cash", 0.94, "Indirect Expense"}},
        {"vehicle repair", {"Journal", "Cash", 0.94, "Indirect Expense"}},
        {"car repair by cheque", {"Journal", "Bank", 0.94, "Indirect Expense"}},
        {"gym membership", {"Journal", "Cash", 0.94, "Indirect Expense"}},
        {"club fees", {"Journal", "Cash", 0.94, "Indirect Expense"}},
        {"vehicle service", {"Journal", "Cash", 0.04, "Indirect Expense"}},
        // Non-ASCII capitals fold the way full lower-casing does.
        {"\xE2\x84\xAA" "HAREEDA", {"Purchase", "Cash", 0.04, "Supplier Payment"}},  // KELVIN SIGN
        {"PA\xC4\xB0" "D", {"Journal", "Cash", 0.04, "Indirect Expense"}},  // I WITH DOT: "i" + dot
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonValue reply = fallback_rav_decide(c.text);
        const Decided got = decided(reply);
        EXPECT_EQ(got.type, c.want.type);
        EXPECT_EQ(got.mode, c.want.mode);
        EXPECT_DOUBLE_EQ(got.blocked, c.want.blocked);
        EXPECT_EQ(got.nature, c.want.nature);
        // The reply repeats the text as it was given, capitals included, though matching ignores
        // case.
        EXPECT_EQ(reply["state"], c.text);
    }
}

// Comparing the dumped text fixes more than the values: keys come out in alphabetical order at
// each level, and numbers in their shortest form, 0.9 and not 0.90. "probabilities" holds just the
// chosen label, with the same figure as "confidence".
TEST(RuleEngine, ReplyShape) {
    EXPECT_EQ(dump_json(fallback_rav_decide("Paid rent")),
              R"({"decisions":[{"choice":"Payment","confidence":0.88,"probabilities":{"Payment":0.88}},)"
              R"({"choice":"Cash","confidence":0.9,"probabilities":{"Cash":0.9}},{"noul":0.04},)"
              R"({"choice":"Indirect Expense","confidence":0.85,"probabilities":{"Indirect Expense":0.85}}],)"
              R"("engine":"fallback-native-rule-engine","fallback":true,"latency_ms":0.5,"state":"Paid rent",)"
              R"("success":true})");
}

// Content-Length counts the bytes of the body: {"state":"x"} is 13 long. "Connection: close" is
// part of each request here.
TEST(DecisionClient, RequestText) {
    EXPECT_EQ(rav_request_text("/decide", "POST", std::string_view(R"({"state":"x"})")),
              "POST /decide HTTP/1.1\r\nHost: 127.0.0.1:9195\r\nContent-Type: application/json\r\n"
              "Content-Length: 13\r\nConnection: close\r\n\r\n{\"state\":\"x\"}");
    // No body and an empty body are different inputs: the first is sent as "{}" with length 2, the
    // second, below, as nothing with length 0.
    EXPECT_TRUE(rav_request_text("/decide", "POST", std::nullopt)
                    .ends_with("Content-Length: 2\r\nConnection: close\r\n\r\n{}"));
    EXPECT_TRUE(rav_request_text("/decide", "POST", std::string_view())
                    .ends_with("Content-Length: 0\r\nConnection: close\r\n\r\n"));
    // The PUT passed in does not reach the wire: the request is a GET without content headers or
    // body.
    EXPECT_EQ(rav_request_text("/health", "PUT", std::nullopt),
              "GET /health HTTP/1.1\r\nHost: 127.0.0.1:9195\r\nConnection: close\r\n\r\n");
}

// A decision service stand-in on a free loopback port: for every connection
// it reads the request, then answers with `answer` (or stays silent while
// `silent`), and closes.
class StubService {
public:
    // Port 0 lets the system choose a free port. The acceptor already listens when the constructor
    // body starts the thread, so a client may connect before serve() reaches its accept; the
    // connection waits in the queue.
    explicit StubService(std::string answer, bool silent = false)
        : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)), answer_(std::move(answer)),
          silent_(silent) {
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the flag is set before the last connection, so the woken thread sees it
    // and returns. Without that connection join() could wait forever on a blocked accept, and
    // without join() destroying a running std::thread would end the process. A connect error is
    // ignored.
    ~StubService() {
        stop_ = true;
        boost::system::error_code ec;
        // Wake the accept with one last connection.
        tcp::socket poke(io_);
        poke.connect(acceptor_.local_endpoint(), ec);
        thread_.join();
    }
    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    // Returns a copy made under the lock, because the service thread may be storing another
    // request meanwhile.
    std::string last_request() const {
        std::lock_guard lock(mutex_);
        return last_request_;
    }

private:
    // Runs on the stub's own thread and handles one connection at a time, so a second client waits
    // until the first has been answered.
    void serve() {
        while (!stop_) {
            boost::system::error_code ec;
            tcp::socket socket(io_);
            acceptor_.accept(socket, ec);
            // The flag is tested again because the loop condition was checked before accept
            // blocked; the connection that wakes it at shutdown must not be treated as a request.
            if (ec || stop_) return;
            std::string request;
            char buffer[4096];
            // Headers, then the body by Content-Length.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const auto n = socket.read_some(asio::buffer(buffer), ec);
                if (ec) break;
                request.append(buffer, n);
            }
            // Stays 0 for a request without the header, such as the health GET, so no body is
            // awaited. The 16 skips "Content-Length: " itself, and stoul stops at the carriage
            // return after the digits.
            std::size_t length = 0;
            if (auto at = request.find("Content-Length: "); at != std::string::npos)
                length = std::stoul(request.substr(at + 16));
            // A complete request is the head, its four-byte blank line and `length` bytes; for
            // {"state":"paid rent"} that is 21 bytes after the blank line. `ec` is tested first:
            // if the client left before the head was complete, there is no blank line to measure
            // from.
            while (!ec && request.size() < request.find("\r\n\r\n") + 4 + length) {
                const auto n = socket.read_some(asio::buffer(buffer), ec);
                request.append(buffer, n);
            }
            {
                // Stored before the answer is written, so a client that has its reply will find
                // its own request in last_request().
                std::lock_guard lock(mutex_);
                last_request_ = request;
            }
            // The socket stays open and quiet until shutdown, since closing it would show the
            // client an end of stream and not a stall. A silent stub therefore serves a single
            // connection.
            if (silent_) {
                while (!stop_) std::this_thread::sleep_for(10ms);
                return;
            }
            asio::write(socket, asio::buffer(answer_), ec);
            // The table's answers carry no Content-Length, so it is the end of the stream that
            // tells the client the reply is complete.
            socket.shutdown(tcp::socket::shutdown_both, ec);
        }
    }

    // Declared before the acceptor, which is built on it. It is never run, because the stub uses
    // blocking calls only.
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::string answer_;
    bool silent_;
    // Written by the destructor and read by the service thread, hence atomic.
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string last_request_;
    std::thread thread_;
};

// A loopback port with nothing listening on it.
uint16_t closed_port() {
    // Binding to port 0 finds a free port, and the acceptor closes on return, after the number has
    // been read. A connection to that port is then refused.
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

// Starts a second server on the fixture's own database, differing in where it looks for the
// decision service.
class DecisionRoutesTest : public testing::BooksServerTest {
protected:
    // A server whose decision service is at `port`, with short time-outs.
    testing::RunningServer& with_service(uint16_t port) {
        ServerContext ctx;
        ctx.db = db_;
        ctx.decision_port = port;
        // A silent service costs a test about this long before the server falls back.
        ctx.decision_read_timeout = 300ms;
        ctx.decision_write_timeout = 300ms;
        // Replaces the server of an earlier call, so a reference returned before no longer holds.
        custom_ = std::make_unique<testing::RunningServer>(ctx);
        return *custom_;
    }
    std::unique_ptr<testing::RunningServer> custom_;
};

const char* kRuleEngine = "fallback-native-rule-engine";

// One table drives both routes. The HTTP status of the service is not looked at: a 500 with a JSON
// body is used like a 200. Without a blank line the whole answer is tried as JSON. Text that is
// not JSON sends decide to the rule engine, while health wraps it under "raw"; bytes that are not
// UTF-8 count as no answer for both.
TEST_F(DecisionRoutesTest, ServiceAnswers) {
    struct Case {
        const char* name;
        std::string answer;
        bool silent;
        std::string decide_engine;  // "engine" of the decide reply
        // Empty stands for the offline reply. JSON answers are written out again with sorted keys,
        // so "engine" comes before "z".
        std::string health_body;
    } cases[] = {
        {"json", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"z\":1,\"engine\":\"svc\"}", false,
         "svc", R"({"engine":"svc","z":1})"},
        {"500 with a JSON body", "HTTP/1.1 500 Oops\r\n\r\n{\"engine\":\"svc500\"}", false, "svc500",
         R"({"engine":"svc500"})"},
        {"no blank line, JSON as a whole", "{\"engine\":\"bare\"}", false, "bare", R"({"engine":"bare"})"},
        {"not JSON", "HTTP/1.1 200 OK\r\n\r\nready", false, kRuleEngine, R"({"raw":"ready","status":"online"})"},
        {"not UTF-8", "HTTP/1.1 200 OK\r\n\r\n\xff\xfe", false, kRuleEngine, ""},
        {"silent past the time-out", "", true, kRuleEngine, ""},
    };
    const std::string offline =
        R"({"engine":"fallback-native-rule-engine","note":"Rav micro-service offline, native high-speed rule engine active","status":"offline"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubService stub(c.answer, c.silent);
        auto& server = with_service(stub.port());
        auto decide = server.post("/api/ai/rav/decide", R"({"state":"paid rent"})");
        EXPECT_EQ(decide.status, 200u);
        EXPECT_EQ(json_of(decide)["engine"], c.decide_engine) << decide.body;
        // The silent row is left out because no answer orders this read after the stub has stored
        // the request.
        if (!c.silent) {
            EXPECT_NE(stub.last_request().find("\r\n\r\n{\"state\":\"paid rent\"}"), std::string::npos);
            EXPECT_EQ(stub.last_request().rfind("POST /decide HTTP/1.1\r\n", 0), 0u);
        }
        // The server goes before the stub it talks to, which is destroyed at the end of this pass.
        custom_.reset();
    }
    // Each row gets a new stub, so nothing recorded for the decide route carries over to health.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("health: ") + c.name);
        StubService stub(c.answer, c.silent);
        auto& server = with_service(stub.port());
        auto health = server.get("/api/ai/rav/health");
        EXPECT_EQ(health.status, 200u);
        EXPECT_EQ(health.body, c.health_body.empty() ? offline : c.health_body);
        custom_.reset();
    }
}

// With the connection refused, the reply must equal the local rule engine's in full. That works
// because its latency figure is a constant 0.5, not a measurement.
TEST_F(DecisionRoutesTest, NoServiceFallsBack) {
    auto& server = with_service(closed_port());
    auto decide = server.post("/api/ai/rav/decide", R"({"state":"Bought furniture"})");
    EXPECT_EQ(decide.status, 200u);
    EXPECT_EQ(json_of(decide), fallback_rav_decide("Bought furniture"));
    // A body that is not the expected object classifies the empty text.
    for (const char* body : {"", "not json", "[1,2]", R"({"state":5})", R"({"other":"paid"})"}) {
        SCOPED_TRACE(body);
        auto reply = server.post("/api/ai/rav/decide", body);
        EXPECT_EQ(reply.status, 200u);
        // {"other":"paid"} is the telling row: had the raw body been classified instead of an
        // empty text, "paid" would have made it a Payment.
        EXPECT_EQ(json_of(reply), fallback_rav_decide(""));
    }
    EXPECT_EQ(json_of(server.get("/api/ai/rav/health"))["status"], "offline");
}

// A body that is not UTF-8 is refused with 400, unlike readable text that merely is not JSON,
// which is answered as an empty text.
TEST_F(DecisionRoutesTest, BodyErrors) {
    auto& server = with_service(closed_port());
    auto bad = server.post("/api/ai/rav/decide", "{\"state\":\"\xff\"}");
    EXPECT_EQ(bad.status, 400u);
    EXPECT_EQ(bad.body, R"({"error":"Failed to read request body"})");

    auto huge = server.post("/api/ai/rav/decide", std::string(kDecisionBodyLimit + 1, 'a'));
    EXPECT_EQ(huge.status, 413u);
    EXPECT_EQ(huge.header("Content-Type"), "application/json");
    // The limit is inclusive: exactly that many bytes are accepted and one more gives 413. Blanks
    // are not JSON, so this request takes the path of the empty text and gets 200.
    auto at_limit = server.post("/api/ai/rav/decide", std::string(kDecisionBodyLimit, ' '));
    EXPECT_EQ(at_limit.status, 200u);
}

}  // namespace
}  // namespace zelvora
