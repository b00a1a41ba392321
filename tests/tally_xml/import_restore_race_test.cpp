// A push to the Tally port while a restore replaces the books: no voucher
// is ever booked against masters of the restored books, and the push's
// reply says what became of it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "db/sqlite.h"
#include "port9000_fixture.h"
#include "tally_xml/tally_xml_engine.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using port9000_testing::ListenerTest;
using port9000_testing::post;
using port9000_testing::Reply;
using Clock = std::chrono::steady_clock;

constexpr int kVouchers = 3000;  // six batches

std::string race_document() {
    std::string doc = "<ENVELOPE><BODY><IMPORTDATA><REQUESTDATA>";
    for (int i = 0; i < kVouchers; ++i) {
        doc += "<TALLYMESSAGE><VOUCHER VCHTYPE=\"Sales\"><DATE>20261101</DATE>"
               "<VOUCHERTYPENAME>Sales</VOUCHERTYPENAME><VOUCHERNUMBER>RACE-" + std::to_string(i) +
               "</VOUCHERNUMBER><PARTYLEDGERNAME>Race Party</PARTYLEDGERNAME>"
               "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Race Party</LEDGERNAME><ISDEEMEDPOSITIVE>Yes"
               "</ISDEEMEDPOSITIVE><AMOUNT>-118.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
               "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Race Sales</LEDGERNAME><ISDEEMEDPOSITIVE>No"
               "</ISDEEMEDPOSITIVE><AMOUNT>118.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
               "<ALLINVENTORYENTRIES.LIST><STOCKITEMNAME>Race Widget</STOCKITEMNAME><RATE>100/PCS</RATE>"
               "<ACTUALQTY>1 PCS</ACTUALQTY><AMOUNT>100.00</AMOUNT></ALLINVENTORYENTRIES.LIST>"
               "</VOUCHER></TALLYMESSAGE>";
    }
    return doc + "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>";
}

// The backup of books whose masters take the ids that the push's masters
// get in the sample books, under other names.
std::vector<std::uint8_t> other_books(const testing::TempDir& dir) {
    auto other = Database::open(dir.file("other.sqlite"));
    EXPECT_TRUE(other.ok());
    EXPECT_TRUE((*other)->with_connection([](sqlite3* conn) {
        return sqlite::exec(conn,
                            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
                            "INSERT INTO ledgers (company_id, name, group_id) "
                            "SELECT 1, 'RestoredOnly-' || i, 1 FROM n; "
                            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
                            "INSERT INTO stock_items (company_id, name, unit_id) "
                            "SELECT 1, 'RestoredOnly-Item-' || i, (SELECT MIN(id) FROM units) FROM n")
            .ok();
    }));
    auto bytes = (*other)->export_backup_bytes(1);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? *bytes : std::vector<std::uint8_t>{};
}

int race_vouchers(Database& db) {
    auto vouchers = db.get_vouchers(1, -1);
    EXPECT_TRUE(vouchers.ok());
    int n = 0;
    for (const Voucher& v : *vouchers) {
        if (!v.voucher_number.starts_with("RACE-")) continue;
        ++n;
        SCOPED_TRACE(v.voucher_number);
        EXPECT_EQ(v.entries.size(), 2u);
        for (const auto& e : v.entries) EXPECT_EQ(e.ledger_name, e.is_debit ? "Race Party" : "Race Sales");
        EXPECT_EQ(v.inventory.size(), 1u);
        for (const auto& line : v.inventory) EXPECT_EQ(line.item_name, "Race Widget");
    }
    return n;
}

TEST_F(ListenerTest, APushRacingARestoreNeverBooksIntoTheRestoredBooks) {
    const std::string doc = race_document();
    auto sample = db_->export_backup_bytes(1);
    ASSERT_TRUE(sample.ok());
    const auto other = other_books(books_);

    // How long a push takes alone, to spread the restores across it.
    const auto started = Clock::now();
    const Reply alone = post(port_, doc);
    const auto push_time = Clock::now() - started;
    ASSERT_EQ(alone.body, port9000::success_document(kVouchers));

    // Restores spread over the push; on a busy machine, more rounds until
    // one lands between two batches.
    constexpr int kRounds = 12;
    int stopped = 0;
    for (int round = 0; round < kRounds || (stopped == 0 && round < 4 * kRounds); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(db_->restore_from_backup_bytes(*sample).ok());
        const auto delay = push_time * (round % kRounds + 1) / (kRounds + 1);
        std::thread restore([&] {
            std::this_thread::sleep_for(delay);
            EXPECT_TRUE(db_->restore_from_backup_bytes(other).ok());
        });
        const Reply reply = post(port_, doc);
        restore.join();

        // Every voucher in the books carries the names its document gave it.
        const int in_books = race_vouchers(*db_);
        if (reply.body == port9000::success_document(kVouchers)) {
            // All of it went into one set of books: the old (then replaced)
            // or the restored ones.
            EXPECT_TRUE(in_books == 0 || in_books == kVouchers) << in_books;
        } else {
            // Stopped part way: said so, and nothing went into the new books.
            ++stopped;
            EXPECT_NE(reply.body.find("The books were replaced"), std::string::npos) << reply.body;
            EXPECT_NE(reply.body.find("<ERRORS>1</ERRORS>"), std::string::npos) << reply.body;
            EXPECT_EQ(in_books, 0);
            EXPECT_EQ(state_->snapshot().logs.front().status, "ERROR");
        }
    }
    // The window between batches was hit at least once.
    EXPECT_GT(stopped, 0);
}

TEST(TallyXmlImportGeneration, ImportFromAnyRouteStopsOnReplacedBooks) {
    // The engine itself, as the page's and the file path's routes call it:
    // books replaced between two batches stop the import with the count.
    testing::TempDir dir;
    auto db = Database::open(dir.file("books.sqlite"));
    ASSERT_TRUE(db.ok());
    const auto other = other_books(dir);
    const std::string doc = race_document();
    std::atomic<bool> done{false};
    std::thread restore([&] {
        // Replace the books as soon as the first batch is in.
        while (!done) {
            auto n = (*db)->with_connection([](sqlite3* conn) {
                return sqlite::query_int64(conn, "SELECT COUNT(*) FROM vouchers WHERE voucher_number LIKE 'RACE-%'");
            });
            if (n.ok() && *n > 0) {
                EXPECT_TRUE((*db)->restore_from_backup_bytes(other).ok());
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    auto result = TallyXmlEngine::import_tally_xml(**db, 1, doc);
    done = true;
    restore.join();
    if (result.ok()) GTEST_SKIP() << "the import finished before the restore";
    EXPECT_NE(result.error().find("The books were replaced"), std::string::npos) << result.error();
    // The count of what went in before, in whole batches.
    std::smatch posted;
    const std::string error = result.error();
    ASSERT_TRUE(std::regex_search(error, posted, std::regex("stopped: ([0-9]+) voucher\\(s\\)"))) << error;
    const int before = std::stoi(posted[1]);
    EXPECT_GT(before, 0);
    EXPECT_LT(before, kVouchers);
    EXPECT_EQ(before % 500, 0);
    EXPECT_EQ(race_vouchers(**db), 0);
}

}  // namespace
}  // namespace zelvora
