/*
 * Checks the log and status records without a listener or a database. One test pins their JSON
 * text, and the others feed import outcomes straight into the state object and follow the counters
 * and the bounded log. Each recorded outcome yields a log entry, which is returned to the caller
 * and also put at the front of the stored list.
 */
#include <gtest/gtest.h>

#include "tally_xml/port9000_state.h"

namespace zelvora {
namespace {

TEST(Port9000Json, LogAndStatusKeepDeclaredOrderCompact) {
    Port9000Log log;
    log.id = 3;
    log.timestamp = "2026-10-14 13:45:00";
    log.client = "127.0.0.1:50123";
    log.method = "POST";
    log.payload_bytes = 1830;
    log.vouchers_imported = 1;
    log.status = "SUCCESS";
    log.message = "Successfully imported 1 voucher(s)";
    const std::string log_json =
        R"J({"id":3,"timestamp":"2026-10-14 13:45:00","client":"127.0.0.1:50123","method":"POST",)J"
        R"J("payload_bytes":1830,"vouchers_imported":1,"status":"SUCCESS",)J"
        R"J("message":"Successfully imported 1 voucher(s)"})J";
    EXPECT_EQ(to_json(log), log_json);

    Port9000Status status;
    // A fresh status is inactive with zero counts, and its empty log list is written as [] rather
    // than left out.
    EXPECT_EQ(to_json(status), R"J({"active":false,"port":0,"total_requests":0,"total_vouchers_imported":0,"logs":[]})J");
    status.active = true;
    status.port = 9000;
    status.total_requests = 7;
    status.total_vouchers_imported = 12;
    status.logs = {log};
    // Reuses the text checked above, so an entry inside the list must look exactly like an entry
    // on its own.
    EXPECT_EQ(to_json(status), R"J({"active":true,"port":9000,"total_requests":7,"total_vouchers_imported":12,"logs":[)J" +
                                   log_json + "]}");

    // Inside an assembled object the members follow key order instead.
    EXPECT_EQ(dump_json(to_value(log)),
              R"J({"client":"127.0.0.1:50123","id":3,"message":"Successfully imported 1 voucher(s)","method":"POST",)J"
              R"J("payload_bytes":1830,"status":"SUCCESS","timestamp":"2026-10-14 13:45:00","vouchers_imported":1})J");
}

TEST(Port9000StateTest, OutcomesAreCountedAndLoggedTruthfully) {
    struct Case {
        const char* name;
        Result<std::size_t> outcome;
        uint64_t imported;
        const char* status;
        const char* message;
    };
    // An import that succeeds with 0 records is logged as an error with a message of its own, so
    // SUCCESS in the log means that something was stored.
    const Case cases[] = {
        {"success", Result<std::size_t>(3), 3, "SUCCESS", "Successfully imported 3 voucher(s)"},
        {"failure", Result<std::size_t>(fail("No <VOUCHER> found")), 0, "ERROR", "No <VOUCHER> found"},
        {"nothing imported", Result<std::size_t>(0), 0, "ERROR", "Nothing was imported from the pushed document"},
    };
    // One state runs through all the cases, so the totals build up: the requests go 1, 2, 3 while
    // the imported total reaches 3 with the first case and stays there.
    Port9000State state;
    uint64_t expected_total = 0;
    uint64_t expected_requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Port9000Log entry = state.record_import("2026-10-14 10:00:00", "127.0.0.1:4000", 42, c.outcome);
        ++expected_requests;
        expected_total += c.imported;
        EXPECT_EQ(entry.id, expected_requests);
        EXPECT_EQ(entry.method, "POST");
        EXPECT_EQ(entry.payload_bytes, 42u);
        EXPECT_EQ(entry.vouchers_imported, c.imported);
        EXPECT_EQ(entry.status, c.status);
        EXPECT_EQ(entry.message, c.message);
        EXPECT_EQ(state.total_requests(), expected_requests);
        EXPECT_EQ(state.total_vouchers_imported(), expected_total);
        EXPECT_EQ(state.snapshot().logs.front().id, entry.id);
    }
}

TEST(Port9000StateTest, KeepsTheNewestFiftyNewestFirst) {
    Port9000State state;
    for (int i = 0; i < 51; ++i) {
        (void)state.record_import("2026-10-14 10:00:00", "127.0.0.1", 0, Result<std::size_t>(1));
    }
    // The lambda returns by value, so the test works on a copy taken inside read() and not on the
    // live status.
    const Port9000Status status = state.read([](const Port9000Status& s) { return s; });
    EXPECT_EQ(status.total_requests, 51u);
    EXPECT_EQ(status.total_vouchers_imported, 51u);
    ASSERT_EQ(status.logs.size(), Port9000State::kMaxLogs);
    // Index 0 must hold id 51 and index 49 id 2, which checks the order and also that the oldest
    // entry was the one dropped. Both totals still count all 51.
    for (std::size_t k = 0; k < status.logs.size(); ++k) EXPECT_EQ(status.logs[k].id, 51 - k);
}

}  // namespace
}  // namespace zelvora
