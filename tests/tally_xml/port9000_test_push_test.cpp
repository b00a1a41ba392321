/*
 * Runs the built-in test push end to end: a generated document goes over a real connection to the
 * listener, which imports it and answers. The tests then look at the raw HTTP reply, at the
 * voucher in the books and at the counters and log in the shared state. The port, books and state
 * come from the ListenerTest fixture and belong together, so one push shows in all three. The
 * error test stands apart and opens sockets of its own to provoke a refusal and a timeout. The
 * last test mixes pushes with direct use of the books and the state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "port9000_fixture.h"
#include "tally_xml/port9000_test_push.h"
#include "tally_xml/tally_xml_engine.h"

namespace zelvora {
namespace {

using port9000_testing::ListenerTest;
namespace asio = boost::asio;

// The day the pushes are sent on: inside the sample company's year.
const Date kDay = *Date::parse_iso("2026-10-14");

// Matches on the number alone, whatever the voucher type. A failed read also gives nullopt, so a
// caller that asserts a voucher fails in both cases.
std::optional<Voucher> find_voucher(Database& db, const std::string& number) {
    auto vouchers = db.get_vouchers(1, -1);
    if (!vouchers.ok()) return std::nullopt;
    for (const Voucher& v : *vouchers) {
        if (v.voucher_number == number) return v;
    }
    return std::nullopt;
}

// Cuts at the first empty line, which ends the HTTP header. Without that check, npos + 4 would
// wrap round to 3 and return most of the header as if it were the body.
std::string body_of(const std::string& raw) {
    const auto split = raw.find("\r\n\r\n");
    return split == std::string::npos ? std::string() : raw.substr(split + 4);
}

TEST_F(ListenerTest, TestPushImportsOnceThenRefusesTheSameNumber) {
    const auto first = post_port9000_test_document(port_, std::chrono::seconds(4), "A7", kDay);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first->rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << *first;
    EXPECT_NE(first->find("Content-Type: text/xml; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(first->find("Access-Control-Allow-Origin: *\r\n"), std::string::npos);
    EXPECT_EQ(body_of(*first), port9000::success_document(1));

    const auto voucher = find_voucher(*db_, "TEST-P9000-A7");
    ASSERT_TRUE(voucher);
    EXPECT_EQ(voucher->voucher_type, "Sales");
    EXPECT_EQ(voucher->date, "2026-10-14");  // the day it was pushed
    EXPECT_DOUBLE_EQ(voucher->total_amount, 18500.0);
    EXPECT_EQ(voucher->party_ledger_name, "External Port 9000 Client");

    // The same number a second time: the HTTP exchange still succeeds with 200, and only the body
    // tells of the refusal, with the text of the failed uniqueness constraint.
    const auto second = post_port9000_test_document(port_, std::chrono::seconds(4), "A7", kDay);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(second->rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    const std::string body = body_of(*second);
    EXPECT_NE(body.find("<CREATED>0</CREATED>"), std::string::npos) << body;
    EXPECT_NE(body.find("<ERRORS>1</ERRORS>"), std::string::npos);
    EXPECT_NE(body.find("UNIQUE"), std::string::npos) << body;

    const Port9000Status status = state_->snapshot();
    // A refused push counts as a request but adds nothing to the imported vouchers, hence 2 and 1.
    EXPECT_EQ(status.total_requests, 2u);
    EXPECT_EQ(status.total_vouchers_imported, 1u);
    ASSERT_EQ(status.logs.size(), 2u);
    // The log runs from newest to oldest: index 0 is the refused second push, index 1 the first.
    EXPECT_EQ(status.logs[0].status, "ERROR");
    EXPECT_EQ(status.logs[1].status, "SUCCESS");
    EXPECT_EQ(status.logs[1].message, "Successfully imported 1 voucher(s)");
    EXPECT_EQ(status.logs[1].payload_bytes, port9000_test_document("A7", kDay).size());
}

// No number is passed here, so the test cannot look its voucher up by name and relies on the reply
// and the counter.
TEST_F(ListenerTest, TestPushWithTheClockNumber) {
    const auto reply = send_test_xml_to_port9000(kDay, port_);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(body_of(*reply).find("<CREATED>1</CREATED>"), std::string::npos) << *reply;
    EXPECT_EQ(state_->total_vouchers_imported(), 1u);
}

TEST(Port9000TestPush, FailsWithTheIoErrorText) {
    // A port that nothing listens on: refused at once.
    uint16_t closed_port = 0;
    {
        asio::io_context io;
        // Port 0 lets the system pick a free port. The acceptor closes at the end of the block,
        // which leaves a port number without a listener.
        asio::ip::tcp::acceptor probe(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
        closed_port = probe.local_endpoint().port();
    }
    const auto refused = send_test_xml_to_port9000(kDay, closed_port);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Connection refused");

    // A listener that accepts and never answers: the read times out.
    asio::io_context io;
    asio::ip::tcp::acceptor silent(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
    const uint16_t silent_port = silent.local_endpoint().port();
    // Declared outside the thread so that the accepted connection stays open while the client
    // waits; if it closed, the client would see the end of the stream and not a timeout.
    asio::ip::tcp::socket held(io);
    std::thread accepting([&] { silent.accept(held); });
    const auto timed_out = send_test_xml_to_port9000(kDay, silent_port, std::chrono::milliseconds(300));
    // Joined before the assertions, because a fatal one returns from the test and destroying a
    // joinable thread ends the process.
    accepting.join();
    ASSERT_FALSE(timed_out.ok());
    EXPECT_EQ(timed_out.error(),
              "Timed out after 300 ms waiting for a reply from 127.0.0.1:" + std::to_string(silent_port));
}

TEST_F(ListenerTest, ConcurrentPushesAndBookCallsNeverDeadlock) {
    constexpr int kPushers = 4;
    constexpr int kPushesEach = 8;
    std::atomic<int> pushes_done{0};
    std::atomic<int> push_failures{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPushers; ++p) {
        // The pusher's index is captured by value, as the loop changes it while the threads run.
        // Numbers such as C2-5 are therefore distinct, and no push can fail as a duplicate.
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPushesEach; ++i) {
                const std::string number = "C" + std::to_string(p) + "-" + std::to_string(i);
                auto reply = post_port9000_test_document(port_, std::chrono::seconds(30), number, kDay);
                if (!reply.ok() || reply->find("<CREATED>1</CREATED>") == std::string::npos) ++push_failures;
            }
            // Counts finished pushers, not pushes, and is reached even when pushes failed, so the
            // two loops that wait for it come to an end.
            ++pushes_done;
        });
    }
    // What the API server does meanwhile: reads and imports through the
    // books, and reads the state under its lock.
    std::atomic<int> reads{0};
    threads.emplace_back([&] {
        while (pushes_done.load() < kPushers) {
            EXPECT_TRUE(db_->get_vouchers(1, 50).ok());
            EXPECT_TRUE(db_->get_ledgers(1).ok());
            ++reads;
        }
    });
    threads.emplace_back([&] {
        while (pushes_done.load() < kPushers) {
            const std::string json = state_->read([](const Port9000Status& s) {
                // The state is handed over as const, so the flag is changed on a copy.
                Port9000Status copy = s;
                copy.active = true;
                return to_json(copy);
            });
            EXPECT_FALSE(json.empty());
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 5; ++i) {
            const std::string doc = port9000_test_document("API-" + std::to_string(i), kDay);
            EXPECT_TRUE(TallyXmlEngine::import_tally_xml(*db_, 1, doc).ok());
        }
    });
    for (auto& t : threads) t.join();

    EXPECT_EQ(push_failures.load(), 0);
    // 4 pushers with 8 pushes give 32. The five direct imports below the API prefix bypass the
    // listener and so do not appear in its counters, although their vouchers are in the books.
    EXPECT_EQ(state_->total_requests(), static_cast<uint64_t>(kPushers * kPushesEach));
    EXPECT_EQ(state_->total_vouchers_imported(), static_cast<uint64_t>(kPushers * kPushesEach));
    // The last push of the last pusher; the next line looks for the last direct import.
    EXPECT_TRUE(find_voucher(*db_, "TEST-P9000-C3-7"));
    EXPECT_TRUE(find_voucher(*db_, "TEST-P9000-API-4"));
    EXPECT_GT(reads.load(), 0);
}

}  // namespace
}  // namespace zelvora
