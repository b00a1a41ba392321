/*
 * Pushes books through TallyXmlEngine in both directions and compares what comes out. One test
 * imports a fixture, exports it, feeds that export to a second database and compares both exports
 * as strings; the other starts from ledgers built in memory and reads them back from storage. Each
 * test declares its TempDir before its database handles, so the handles are released first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/database.h"
#include "tally_xml/tally_xml_engine.h"
#include "tally_xml/tally_xml_support.h"

namespace zelvora {
namespace {

using testing::read_tally_fixture;
using testing::TempDir;
using testing::xml_well_formed;

// Books whose year starts in April 2025, where the fixture's vouchers fall.
std::shared_ptr<Database> open_books(const TempDir& dir, const std::string& name) {
    auto db = Database::open(dir.file(name));
    // ASSERT macros return void and so can't be used in a function with a result. EXPECT records
    // the failure, the null return stops the work, and callers assert on the pointer.
    EXPECT_TRUE(db.ok()) << db.error();
    if (!db.ok()) return nullptr;
    auto company = (*db)->get_company(1);
    EXPECT_TRUE(company.ok());
    if (!company.ok()) return nullptr;
    company->financial_year_from = "2025-04-01";
    EXPECT_TRUE((*db)->update_company(*company).ok());
    return *db;
}

struct Exports {
    std::string ledgers;
    std::string vouchers;
};

Exports export_books(Database& db) {
    auto ledgers = db.get_ledgers(1);
    auto vouchers = db.get_vouchers(1, 1000);
    EXPECT_TRUE(ledgers.ok());
    EXPECT_TRUE(vouchers.ok());
    return {TallyXmlEngine::export_ledgers_to_xml(*ledgers), TallyXmlEngine::export_vouchers_to_xml(*vouchers)};
}

// What we export, we import back unchanged: export, import into fresh books,
// export again gives the same documents, opening balances on the same side.
TEST(TallyXmlRoundTrip, ExportImportExportIsStable) {
    TempDir dir;
    auto first = open_books(dir, "first.sqlite");
    ASSERT_TRUE(first);
    auto imported = TallyXmlEngine::import_tally_xml(*first, 1, read_tally_fixture("import_noisy.xml"));
    ASSERT_TRUE(imported.ok()) << imported.error();
    const Exports a = export_books(*first);
    // Equality alone would accept broken markup that is the same in both exports, so the first
    // pair also goes through a real parser.
    EXPECT_TRUE(xml_well_formed(a.ledgers));
    EXPECT_TRUE(xml_well_formed(a.vouchers));

    auto second = open_books(dir, "second.sqlite");
    ASSERT_TRUE(second);
    // Ledgers go in before vouchers, so they are already stored when the voucher import runs.
    auto l = TallyXmlEngine::import_tally_xml(*second, 1, a.ledgers);
    ASSERT_TRUE(l.ok()) << l.error();
    auto v = TallyXmlEngine::import_tally_xml(*second, 1, a.vouchers);
    ASSERT_TRUE(v.ok()) << v.error();
    const Exports b = export_books(*second);
    EXPECT_EQ(a.ledgers, b.ledgers);
    EXPECT_EQ(a.vouchers, b.vouchers);
}

TEST(TallyXmlRoundTrip, LedgerSidesSurvive) {
    TempDir dir;
    auto db = open_books(dir, "books.sqlite");
    ASSERT_TRUE(db);
    // The zero rows matter most: an amount of 0 has no sign to show its side, so is_debit must
    // survive by other means.
    const struct {
        const char* name;
        double opening;
        bool is_debit;
    } cases[] = {
        {"Debit Party", 1500, true},
        {"Credit Party", 1500, false},
        {"Debit Zero", 0, true},
        {"Credit Zero", 0, false},
        {"Odd Paise", 1234.56, true},
    };
    std::vector<Ledger> ledgers;
    for (const auto& c : cases) {
        Ledger l;
        l.name = c.name;
        l.group_name = "Sundry Debtors";
        l.opening_balance = c.opening;
        l.is_debit = c.is_debit;
        ledgers.push_back(l);
    }
    auto r = TallyXmlEngine::import_tally_xml(*db, 1, TallyXmlEngine::export_ledgers_to_xml(ledgers));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, std::size(cases));
    auto stored = db->get_ledgers(1);
    ASSERT_TRUE(stored.ok());
    for (const auto& c : cases) {
        // Without this flag a ledger missing from storage would skip the inner checks and pass
        // unnoticed.
        bool found = false;
        for (const Ledger& l : *stored) {
            if (l.name != c.name) continue;
            found = true;
            EXPECT_DOUBLE_EQ(l.opening_balance, c.opening) << c.name;
            EXPECT_EQ(l.is_debit, c.is_debit) << c.name;
        }
        EXPECT_TRUE(found) << c.name;
    }
}

}  // namespace
}  // namespace zelvora
