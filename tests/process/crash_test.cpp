// The real program killed with SIGKILL at random moments while a client
// posts vouchers: after every kill the books file passes the integrity
// check, every voucher the API confirmed is there with all its lines, and no
// voucher is there in part.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "main/zelvora_process.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace zelvora::testing {
namespace {

using nlohmann::json;

// What was sent for one voucher number.
struct Posted {
    // Counts the debit line too, so a voucher with 3 credits has 4 entries.
    int entries = 0;
    int items = 0;
    double debit = 0;
};

// Ids the running program hands out, read in the first round and reused after each restart because
// the books stay the same.
struct Masters {
    std::vector<int64_t> ledgers;
    std::vector<int64_t> items;
};

Masters read_masters(uint16_t port) {
    Masters m;
    HttpConnection conn(port);
    for (const auto& l : json::parse(conn.request("GET", "/api/ledgers").body)) m.ledgers.push_back(l["id"]);
    for (const auto& i : json::parse(conn.request("GET", "/api/items").body)) m.items.push_back(i["id"]);
    return m;
}

// A balanced sales voucher with 2 to 4 ledger lines and 0 to 2 item lines.
json make_voucher(const std::string& number, const Masters& m, std::mt19937& rng, Posted& spec) {
    // One to three credits; the single debit added below brings the ledger lines to 2 to 4.
    const int credits = 1 + static_cast<int>(rng() % 3);
    const int items = m.items.empty() ? 0 : static_cast<int>(rng() % 3);
    json entries = json::array();
    double total = 0;
    for (int c = 0; c < credits; ++c) {
        const double amount = 10.0 + static_cast<double>(rng() % 100000) / 100.0;
        total += amount;
        // Credits start at the second ledger, since the first takes the debit. With fewer ledgers
        // than lines the index wraps: given two ledgers, the second credit lands on the first
        // ledger again.
        entries.push_back({{"ledger_id", m.ledgers[(1 + c) % m.ledgers.size()]}, {"amount", amount},
                           {"is_debit", false}, {"bill_ref_type", "New Ref"}});
    }
    // The debit is the running sum of the credits, so credits of 10.50 and 20.25 give a debit of
    // 30.75 and the voucher balances by construction.
    entries.push_back(
        {{"ledger_id", m.ledgers[0]}, {"amount", total}, {"is_debit", true}, {"bill_ref_type", "New Ref"}});
    json inventory = json::array();
    for (int i = 0; i < items; ++i)
        inventory.push_back({{"stock_item_id", m.items[i % m.items.size()]},
                             {"quantity", 1.0 + i},
                             {"rate", 100.0},
                             {"amount", 100.0 * (1 + i)}});
    spec = {credits + 1, items, total};
    return {{"company_id", 1},       {"voucher_type", "Sales"}, {"voucher_number", number},
            {"date", "2026-06-01"},  {"total_amount", total},   {"is_invoice", true},
            {"entries", entries},    {"inventory", inventory}};
}

// Returns -1 when the statement fails or yields no row. A count cannot be negative, so a failed
// query cannot pass for a real answer. Finalizing a null statement does nothing.
int64_t query_int(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

// The books file as the killed program left it (opening it replays the
// write-ahead log, as the next start would).
void check_books(const fs::path& file, const std::map<std::string, Posted>& sent,
                 const std::map<std::string, int64_t>& confirmed) {
    sqlite3* db = nullptr;
    // Without the create flag a missing books file is an error here, not a fresh empty database.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
    }
    // Number and id must match in the same row, so a voucher stored under another id than the one
    // the API returned counts as missing.
    for (const auto& [number, id] : confirmed) {
        EXPECT_EQ(query_int(db, "SELECT count(*) FROM vouchers WHERE id = " + std::to_string(id) +
                                    " AND voucher_number = '" + number + "'"),
                  1)
            << "confirmed voucher " << number << " is missing";
    }
    // Every voucher of ours that is there, confirmed or caught in flight, is whole.
    sqlite3_stmt* st = nullptr;
    // The lines are counted in separate subqueries because joining both tables would multiply
    // them: 3 ledger lines and 2 item lines would show up as 6 rows. A voucher with no entries
    // sums to null, which coalesce turns into 0; the entry count is what catches that case.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT v.voucher_number,"
                                 " (SELECT count(*) FROM voucher_entries e WHERE e.voucher_id = v.id),"
                                 " (SELECT count(*) FROM inventory_entries i WHERE i.voucher_id = v.id),"
                                 " (SELECT coalesce(sum(CASE WHEN is_debit THEN amount ELSE -amount END), 0)"
                                 "    FROM voucher_entries e WHERE e.voucher_id = v.id)"
                                 " FROM vouchers v WHERE v.voucher_number LIKE 'CR-%'",
                                 -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string number = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        auto it = sent.find(number);
        // Numbers are recorded before their request goes out, so even a voucher whose reply was
        // lost must be found here.
        ASSERT_NE(it, sent.end()) << number << " was never sent";
        EXPECT_EQ(sqlite3_column_int(st, 1), it->second.entries) << number << " has lost ledger lines";
        EXPECT_EQ(sqlite3_column_int(st, 2), it->second.items) << number << " has lost item lines";
        // Amounts are summed as doubles, so the sum may miss zero by a tiny fraction; half a paisa
        // is allowed.
        EXPECT_NEAR(sqlite3_column_double(st, 3), 0.0, 0.005) << number << " does not balance";
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Each round starts the program on the same books, posts from a second thread, kills the program
// and checks the file against everything sent and confirmed so far. Damage from an earlier round
// would therefore still show up in later ones.
TEST(CrashTest, KilledWhilePostingKeepsEveryConfirmedVoucherWhole) {
    TempDir dir;
    ZelvoraCopy app(dir.path());
    // The seed is new on each run and printed with any failure. Reusing it repeats the vouchers
    // and delays, though not the exact moment a kill hits.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Whatever answers there now is not this test's copy.
    ASSERT_FALSE(port_answers(app.page_port())) << "port " << app.page_port() << " is taken by another program";
    ASSERT_FALSE(port_answers(app.tally_port())) << "port " << app.tally_port() << " is taken by another program";

    std::map<std::string, Posted> sent;
    std::map<std::string, int64_t> confirmed;
    Masters masters;
    // Runs on across rounds, so a voucher number is not used twice and each entry in the maps
    // stands for one voucher.
    int next = 0;
    constexpr int kRounds = 15;

    for (int round = 0; round < kRounds; ++round) {
        // True for rounds 4, 9 and 14. The kill comes after 0 to 39 ms without waiting for the
        // port, and the normal round then has to start from whatever that left.
        if (round % 5 == 4) {
            // Now and then a kill while the program is still opening its books.
            app.start();
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 40));
            app.kill();
            check_books(app.data() / "zelvora.sqlite", sent, confirmed);
        }
        app.start();
        ASSERT_TRUE(eventually([&] { return port_answers(app.page_port()); })) << app.err();
        if (round == 0) masters = read_masters(app.page_port());
        // Must hold before the client starts: make_voucher takes a remainder by the number of
        // ledgers, and needs a second one to credit.
        ASSERT_GE(masters.ledgers.size(), 2u);

        std::mutex mutex;
        std::atomic<bool> stop{false};
        std::thread client([&] {
            // The main thread draws its delay from rng at the same time, and a generator must not
            // be shared between threads unguarded. Adding the round gives each round other
            // vouchers.
            std::mt19937 local(seed + round);
            // An exception leaving a thread's function would end the whole test program, and a
            // dropped connection is the expected finish here.
            try {
                HttpConnection conn(app.page_port());
                while (!stop) {
                    Posted spec;
                    std::string number;
                    json body;
                    {
                        std::lock_guard lock(mutex);
                        number = "CR-" + std::to_string(next++);
                        body = make_voucher(number, masters, local, spec);
                        // Stored before the request, because the program may commit the voucher
                        // and die before replying. Such a voucher is in sent but not in confirmed,
                        // and may be in the books or not, but must be whole if it is.
                        sent[number] = spec;
                    }
                    auto reply = conn.request("POST", "/api/vouchers", body.dump(),
                                              {{"Content-Type", "application/json"}});
                    // The vouchers are meant to be valid, so any status but 200 is a failure and
                    // ends the posting.
                    if (reply.status != 200) {
                        ADD_FAILURE() << "refused " << number << ": " << reply.status << " " << reply.body;
                        return;
                    }
                    auto id = json::parse(reply.body).at("id").get<int64_t>();
                    std::lock_guard lock(mutex);
                    confirmed[number] = id;
                }
            } catch (const std::exception&) {
                // The program was killed under the request.
            }
        });
        // Between 50 and 499 ms of posting, so kills fall at different points of a request.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 450));
        // The kill comes before the stop flag so that the client is still posting when it strikes.
        // The join must precede the check, which reads both maps without the lock.
        app.kill();
        stop = true;
        client.join();
        check_books(app.data() / "zelvora.sqlite", sent, confirmed);
        // A failed ASSERT inside check_books leaves just that function, and the client's failures
        // do not stop this thread either, so the rounds are ended here.
        if (HasFailure()) return;
    }
    // At least 16 confirmed vouchers over 15 rounds; with hardly any, the checks above would pass
    // without proving much.
    EXPECT_GT(confirmed.size(), static_cast<std::size_t>(kRounds)) << "too few vouchers posted to test anything";
    RecordProperty("confirmed_vouchers", static_cast<int>(confirmed.size()));
    RecordProperty("sent_vouchers", static_cast<int>(sent.size()));

    // A last start serves the books it was left.
    app.start();
    ASSERT_TRUE(eventually([&] { return port_answers(app.page_port()); })) << app.err();
    auto list = http_request(app.page_port(), "GET", "/api/reports/daybook/count");
    EXPECT_EQ(list.status, 200u) << list.body;
}

}  // namespace
}  // namespace zelvora::testing
