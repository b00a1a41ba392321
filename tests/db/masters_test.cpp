// Companies and masters: reads in the API's row order, creations, errors.
#include <functional>

#include "books_fixture.h"

namespace zelvora::testing {
namespace {

using MastersTest = BooksTest;

// Picks one text field from each row so that a list can be compared in order with a single
// expectation. A failed read is recorded with its error and yields an empty list. ADD_FAILURE is
// used because the ASSERT macros return without a value and cannot stand in a function that
// returns one.
template <class T, class F>
std::vector<std::string> names_of(const Result<std::vector<T>>& rows, F field) {
    std::vector<std::string> out;
    if (rows.ok())
        for (const auto& r : *rows) out.push_back(field(r));
    else
        ADD_FAILURE() << rows.error();
    return out;
}

// The group id is passed on unchecked, so a test can name a group that does not exist and see how
// the database answers.
Ledger ledger(int64_t company_id, std::string name, int64_t group_id) {
    Ledger l;
    l.company_id = company_id;
    l.name = std::move(name);
    l.group_id = group_id;
    l.registration_type = "Regular";
    return l;
}

// Byte order puts capitals before small letters: "CGST" comes before "Cash" because 'G' is 0x47
// and 'a' is 0x61. An order that ignores case would swap the two.
TEST_F(MastersTest, ListsOrderByteWise) {
    // A new company arrives with its own ledgers, units and groups, which the lists below spell
    // out, so a change to those defaults has to be made here too.
    auto id = db_->create_company(company_named("Alpha Traders"));
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(names_of(db_->get_ledgers(*id), [](const Ledger& l) { return l.name; }),
              (std::vector<std::string>{"Bank Account", "CGST", "Cash", "IGST", "Owner Capital A/c",
                                        "Profit & Loss A/c", "Purchase Account (18% GST)", "Round Off", "SGST",
                                        "Sales Account (18% GST)"}));
    EXPECT_EQ(names_of(db_->get_units(*id), [](const Unit& u) { return u.symbol; }),
              (std::vector<std::string>{"Box", "Kg", "Ltr", "Mtr", "Nos", "Pcs"}));
    // Companies by id, whatever their names.
    EXPECT_EQ(names_of(db_->get_companies(), [](const Company& c) { return c.name; }),
              (std::vector<std::string>{"Varnel Trading Co.", "Alpha Traders"}));
    auto groups = db_->get_groups(*id);
    ASSERT_TRUE(groups.ok());
    EXPECT_EQ(groups->front().name, "Bank Accounts");
    EXPECT_FALSE(groups->front().is_primary);
    // Unknown companies have empty lists, not errors.
    EXPECT_TRUE(db_->get_ledgers(99)->empty());
    // Company 1 does have godowns and stock items in these books, so the empty lists also show
    // that rows of another company are not mixed in.
    EXPECT_TRUE(db_->get_godowns(*id)->empty());
    EXPECT_TRUE(db_->get_cost_centres(99)->empty());
    EXPECT_TRUE(db_->get_stock_items(*id)->empty());
}

// A missing row is told in two ways: get_company fails with an error, while get_ledger_by_id
// succeeds with an empty optional. Callers have to test for each accordingly.
TEST_F(MastersTest, SingleReads) {
    auto missing = db_->get_company(99);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Query returned no rows");
    auto none = db_->get_ledger_by_id(999);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
    auto other = db_->create_company(company_named("Other"));
    // Both companies have a ledger named Cash, so the company has to be part of the lookup. The
    // read that follows takes the ledger id alone and must still land in the second company.
    auto cash2 = raw_int(path_, "SELECT id FROM ledgers WHERE company_id = " + std::to_string(*other) +
                                    " AND name = 'Cash'");
    auto found = db_->get_ledger_by_id(cash2);
    // Two layers are tested in order, first the result and then the optional inside it; the double
    // dereference below relies on both.
    ASSERT_TRUE(found.ok() && found->has_value());
    EXPECT_EQ((**found).company_id, *other);
    EXPECT_EQ((**found).group_name, "Cash-in-Hand");
}

// An empty type or "regular" in small letters is settled by the GSTIN: with one the ledger is
// stored as Regular, without one as Unregistered. A GSTIN of spaces, tabs or a no-break space
// counts as none. Composition and Consumer are kept whatever the GSTIN holds, so "Consumer" with
// "x" stays Consumer.
TEST_F(MastersTest, RegistrationTypeOfNewLedger) {
    struct Case {
        const char* given;
        std::optional<std::string> gstin;
        const char* stored;
    } cases[] = {
        {"", std::string(" \t "), "Unregistered"},
        {"", std::string("07ABCDE1234F1Z5"), "Regular"},
        {"", std::nullopt, "Unregistered"},
        {"regular", std::string("\xc2\xa0"), "Unregistered"},
        {"regular", std::string("27ABCDE1234F1Z5"), "Regular"},
        {"Composition", std::nullopt, "Composition"},
        {"Consumer", std::string("x"), "Consumer"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter keeps the names apart, since a name may occur once per company. Group 21 has
        // to exist, or the foreign key would refuse the ledger.
        Ledger l = ledger(1, "Party " + std::to_string(++n), 21);
        l.registration_type = c.given;
        l.gstin = c.gstin;
        auto id = db_->create_ledger(l);
        ASSERT_TRUE(id.ok()) << id.error();
        auto back = db_->get_ledger_by_id(*id);
        // Checks the row read back, because the type is settled on the way into the table and may
        // differ from what was given.
        EXPECT_EQ((**back).registration_type, c.stored) << "given '" << c.given << "'";
    }
}

// Beyond the record rules (the bad-input table), creations are checked by
// the schema: unique names per company, groups that exist.
TEST_F(MastersTest, CreationsAreCheckedByTheSchema) {
    auto second = db_->create_company(company_named("Second"));
    // Each company has its own Sundry Debtors row, so the group id has to be looked up per
    // company.
    const int64_t debtors1 = raw_int(path_, "SELECT id FROM account_groups WHERE company_id = 1 AND name = 'Sundry Debtors'");
    const int64_t debtors2 = raw_int(path_, "SELECT id FROM account_groups WHERE company_id = " +
                                                std::to_string(*second) + " AND name = 'Sundry Debtors'");
    ASSERT_TRUE(db_->create_ledger(ledger(1, "Mohan & Sons", debtors1)).ok());
    // The cases run in order on the same books, after a first "Mohan & Sons" in company 1. The
    // same name is refused there, accepted in the second company, and accepted in capitals because
    // uniqueness goes by exact bytes.
    struct Case {
        Ledger l;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {ledger(1, "Mohan & Sons", debtors1), "UNIQUE constraint failed: ledgers.company_id, ledgers.name"},
        {ledger(*second, "Mohan & Sons", debtors2), nullptr},
        {ledger(1, "MOHAN & SONS", debtors1), nullptr},
        {ledger(1, "Nowhere", 9999), "FOREIGN KEY constraint failed"},
        {ledger(1, "", debtors1), "name must not be empty"},
    };
    for (const auto& c : cases) {
        auto id = db_->create_ledger(c.l);
        if (c.error) {
            ASSERT_FALSE(id.ok()) << c.l.name;
            // The whole text is compared, so SQLite's message has to arrive with nothing added.
            EXPECT_EQ(id.error(), c.error);
        } else {
            EXPECT_TRUE(id.ok()) << c.l.name << ": " << id.error();
        }
    }
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM ledgers WHERE name = 'Nowhere'"), 0);

    Godown g;
    g.company_id = 1;
    g.name = "Back Room";
    auto gid = db_->create_godown(g);
    ASSERT_TRUE(gid.ok());
    EXPECT_EQ(db_->get_godowns(1)->back().id, *gid);
    EXPECT_EQ(db_->get_godowns(1)->back().address, std::nullopt);

    CostCentre cc;
    cc.company_id = 1;
    cc.name = "Unfiled";
    ASSERT_TRUE(db_->create_cost_centre(cc).ok());
    // A category that was not set reads back as an empty text, unlike the godown's address above,
    // which reads back as absent.
    EXPECT_EQ(db_->get_cost_centres(1)->back().category, "");

    StockItem item;
    item.company_id = 1;
    item.name = "Copper Wire";
    item.unit_id = 4;
    item.taxability = "Exempt";
    // 2 at a rate of 3 would make 6. The 100 read back at the end shows that the value is not
    // recomputed from the other two.
    item.opening_qty = 2;
    item.opening_rate = 3;
    item.opening_val = 100;  // stored as given
    // Points at a stock group that does not exist. The item's faults are taken one at a time,
    // first this one and then the empty taxability, so that each refusal has a single cause.
    item.stock_group_id = 77;
    auto bad_group = db_->create_stock_item(item);
    ASSERT_FALSE(bad_group.ok());
    EXPECT_EQ(bad_group.error(), "FOREIGN KEY constraint failed");
    item.stock_group_id.reset();
    item.taxability = "";
    auto bad_tax = db_->create_stock_item(item);
    ASSERT_FALSE(bad_tax.ok());
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(bad_tax.error().rfind("CHECK constraint failed", 0), 0u) << bad_tax.error();
    item.taxability = "Exempt";
    auto sid = db_->create_stock_item(item);
    ASSERT_TRUE(sid.ok()) << sid.error();
    auto items = db_->get_stock_items(1);
    // Two items were there before, and neither refused attempt added one. The check is fatal
    // because the lines below index into the list.
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[1].name, "Copper Wire");
    EXPECT_EQ((*items)[1].unit_symbol, "Kg");
    EXPECT_EQ((*items)[1].opening_val, 100);

    // An item whose unit row is gone is left out of the list.
    raw_exec(path_, "PRAGMA foreign_keys=OFF; UPDATE stock_items SET unit_id = 999 WHERE name = 'Copper Wire';");
    EXPECT_EQ(db_->get_stock_items(1)->size(), 2u);
}

// Three outcomes: an unknown id succeeds with false, a name already taken fails, and a valid
// change succeeds with true. A caller that tests ok() alone would take the first for a change
// made.
TEST_F(MastersTest, CompanyUpdate) {
    auto second = db_->create_company(company_named("Second"));
    Company c = *db_->get_company(1);
    c.id = 4242;
    auto none = db_->update_company(c);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);

    c.id = 1;
    c.name = "Second";
    auto clash = db_->update_company(c);
    ASSERT_FALSE(clash.ok());
    EXPECT_EQ(clash.error(), "UNIQUE constraint failed: companies.name");
    // After the clash both companies still have their old names.
    EXPECT_EQ(db_->get_company(1)->name, "Varnel Trading Co.");
    EXPECT_EQ(db_->get_company(*second)->name, "Second");

    c.name = "Varnel Traders";
    c.state = "Punjab";
    // An empty email is accepted and has to come back as empty text.
    c.email = "";
    auto changed = db_->update_company(c);
    ASSERT_TRUE(changed.ok() && *changed);
    auto back = db_->get_company(1);
    EXPECT_EQ(back->name, "Varnel Traders");
    EXPECT_EQ(back->state, "Punjab");
    EXPECT_EQ(back->email, "");
}

// One damaged row fails the whole read instead of being skipped or replaced by a default, and the
// error tells the position of the column. A new or moved column in these queries shifts the
// indexes expected here.
TEST_F(MastersTest, BadStoredValuesFailTheRead) {
    struct Case {
        const char* damage;
        const char* error;
        // Reports success as an ok Status, so a read that tolerates the damage fails the test.
        // 3000000000 is such damage: SQLite stores it, but it exceeds 2147483647, the largest
        // 32-bit integer.
        std::function<Status(Database&)> read;
    } cases[] = {
        {"UPDATE companies SET phone = NULL", "Invalid column type Null at index: 10, name: phone",
         [](Database& d) { return d.get_companies().ok() ? Status() : fail(d.get_companies().error()); }},
        {"UPDATE companies SET phone = NULL", "Invalid column type Null at index: 10, name: phone",
         [](Database& d) { return d.get_company(1).ok() ? Status() : fail(d.get_company(1).error()); }},
        {"UPDATE ledgers SET credit_period_days = 3000000000 WHERE id = 5", "Integer 3000000000 out of range at index 17",
         [](Database& d) { return d.get_ledgers(1).ok() ? Status() : fail(d.get_ledgers(1).error()); }},
        {"UPDATE ledgers SET opening_balance = 'lots' WHERE id = 5",
         "Invalid column type Text at index: 5, name: opening_balance",
         [](Database& d) { return d.get_ledgers(1).ok() ? Status() : fail(d.get_ledgers(1).error()); }},
        {"UPDATE units SET uqc = NULL WHERE id = 2", "Invalid column type Null at index: 4, name: uqc",
         [](Database& d) { return d.get_units(1).ok() ? Status() : fail(d.get_units(1).error()); }},
    };
    for (const auto& c : cases) {
        // Each case gets a file of its own, since damage left from one case could make the next
        // read fail for the wrong reason.
        TempDir dir;
        auto db = Database::open(dir.file("b.sqlite"));
        ASSERT_TRUE(db.ok());
        raw_exec(dir.file("b.sqlite"), c.damage);
        auto st = c.read(**db);
        ASSERT_FALSE(st.ok()) << c.damage;
        EXPECT_EQ(st.error(), c.error);
    }
    // A NULL in an optional column is just absent.
    raw_exec(path_, "UPDATE ledgers SET address = NULL WHERE id = 12");
    EXPECT_EQ((**db_->get_ledger_by_id(12)).address, std::nullopt);
}

}  // namespace
}  // namespace zelvora::testing
