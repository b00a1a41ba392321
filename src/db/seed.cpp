// Starting content: the sample company seeded into empty tables at every
// opening, and new companies with their default chart of accounts.
#include "db/database.h"
#include "db/default_chart.h"
#include "db/group_roles.h"
#include "db/internal.h"
#include "db/record_checks.h"
#include "db/sqlite.h"

namespace zelvora {

namespace db_detail {

// Any query that finds nothing is an error here, not an empty result, because the callers need an
// id they can store. Company 1 gets group 1 without a query. Other companies get their own group
// with the lowest id, so a row is never filed under another company's group. The double star on
// return unwraps the Result first and the optional second.
Result<int64_t> fallback_group_id(sqlite3* db, int64_t company_id) {
    if (company_id == 1) return int64_t{1};
    auto id = find_id(db, "SELECT id FROM account_groups WHERE company_id = ?1 ORDER BY id LIMIT 1",
                      company_id);
    if (!id.ok()) return id.take_error();
    if (!*id) return fail("Company " + std::to_string(company_id) + " has no account group to file a ledger under");
    return **id;
}

// Works like fallback_group_id but over units: company 1 gets unit 1 unread, and another company
// gets its own lowest unit id. split_company uses it for items whose unit symbol the new company
// lacks, so the new company's units must exist before it is called.
Result<int64_t> fallback_unit_id(sqlite3* db, int64_t company_id) {
    if (company_id == 1) return int64_t{1};
    auto id = find_id(db, "SELECT id FROM units WHERE company_id = ?1 ORDER BY id LIMIT 1", company_id);
    if (!id.ok()) return id.take_error();
    if (!*id) return fail("Company " + std::to_string(company_id) + " has no unit of measure for a stock item");
    return **id;
}

// The roles are read again on each call, so nothing is cached across changes to the groups. An
// empty optional is still a successful Result, so a caller has to test ok() and then the optional
// inside before using the id.
Result<std::optional<int64_t>> group_with_role(sqlite3* db, int64_t company_id, GroupRole role) {
    auto roles = read_group_roles(db, company_id);
    if (!roles.ok()) return roles.take_error();
    return roles->seeded_group(role);
}

}  // namespace db_detail

namespace {

using namespace default_chart;
using db_detail::find_id;
using sqlite::Statement;

// Takes a complete statement without parameters, so the counts used for seeding cover the whole
// table and not one company.
Result<int64_t> count_rows(sqlite3* db, const char* sql) { return sqlite::query_int64(db, sql); }

// The group of `company_id` named `name`, else the fallback group.
Result<int64_t> group_or_fallback(sqlite3* db, int64_t company_id, const char* name) {
    // The name is matched within one company only. If company 7 has no group of that name, the
    // result is the lowest group id of company 7.
    auto id = find_id(db, "SELECT id FROM account_groups WHERE company_id = ?1 AND name = ?2", company_id, name);
    if (id.ok() && *id) return **id;
    return db_detail::fallback_group_id(db, company_id);
}

// The id is bound explicitly instead of being assigned by SQLite, so the other sample rows can use
// kSampleCompanyId without reading anything back. The insert is plain and fails if that id is
// taken, which is why seed_tables calls it only when the company table is empty.
Status seed_company_row(sqlite3* db) {
    auto st = Statement::prepare(db,
                                 "INSERT INTO companies (id, name, financial_year_from, books_from, state, state_code, "
                                 "pincode, gstin, pan, currency_symbol, phone, email) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    if (!st.ok()) return st.take_error();
    st->bind_all(kSampleCompanyId, kSampleName, kSampleFinancialYearFrom, kSampleBooksFrom, kSampleState,
                 kSampleStateCode, kSamplePincode, kSampleGstin, kSamplePan, kSampleCurrency, kSamplePhone,
                 kSampleEmail);
    return st->run();
}

// The 28 groups of the default chart. Seeding an empty table uses plain
// inserts and stops at a missing parent; a new company uses INSERT OR
// IGNORE and falls back for a missing parent.
Status insert_groups(sqlite3* db, int64_t company_id, bool for_new_company) {
    // Both variants bind the same parameters, so the loop below serves either one. OR IGNORE skips
    // a row that breaks a uniqueness, NOT NULL or CHECK constraint and carries on, while the plain
    // insert turns the same conflict into an error that ends the seeding.
    const char* primary_sql =
        for_new_company
            ? "INSERT OR IGNORE INTO account_groups (company_id, name, parent_id, nature, is_primary) "
              "VALUES (?1, ?2, NULL, ?3, 1)"
            : "INSERT INTO account_groups (company_id, name, parent_id, nature, is_primary) VALUES (?1, ?2, NULL, ?3, 1)";
    auto primary = Statement::prepare(db, primary_sql);
    if (!primary.ok()) return primary.take_error();
    // Primary groups go in before the subgroups because the second loop finds each parent by name
    // among the rows already written.
    for (const auto& g : kPrimaryGroups) {
        primary->reset();
        primary->bind_all(company_id, g.name, g.nature);
        if (auto st = primary->run(); !st.ok()) return st;
    }
    const char* sub_sql =
        for_new_company
            ? "INSERT OR IGNORE INTO account_groups (company_id, name, parent_id, nature, is_primary) "
              "VALUES (?1, ?2, ?3, ?4, 0)"
            : "INSERT INTO account_groups (company_id, name, parent_id, nature, is_primary) VALUES (?1, ?2, ?3, ?4, 0)";
    auto sub = Statement::prepare(db, sub_sql);
    if (!sub.ok()) return sub.take_error();
    // The parent is looked up afresh for each row, so a subgroup can also serve as the parent of
    // one listed after it. Reordering kSubGroups can therefore change which parents are found.
    for (const auto& g : kSubGroups) {
        int64_t parent_id = 0;
        auto found =
            find_id(db, "SELECT id FROM account_groups WHERE company_id = ?1 AND name = ?2", company_id, g.parent);
        if (found.ok() && *found) {
            parent_id = **found;
        } else if (!for_new_company) {
            // Two cases end here: a lookup that ran but found no parent, which needs an error made
            // for it, and a lookup that failed, whose own error is passed on.
            return found.ok() ? Status(fail("Query returned no rows")) : Status(found.take_error());
        } else {
            // A new company keeps the subgroup even without its named parent and hangs it under
            // the fallback group, so parent_id is never left at 0 when the row is bound.
            auto fallback = db_detail::fallback_group_id(db, company_id);
            if (!fallback.ok()) return fallback.take_error();
            parent_id = *fallback;
        }
        sub->reset();
        sub->bind_all(company_id, g.name, parent_id, g.nature);
        if (auto st = sub->run(); !st.ok()) return st;
    }
    return {};
}

// Follows the same two modes as insert_groups: plain inserts for the sample company and OR IGNORE
// for a new one. Units refer to no other seeded row, so their order in kUnits affects only the ids
// they receive.
Status insert_units(sqlite3* db, int64_t company_id, bool for_new_company) {
    auto st = Statement::prepare(
        db, for_new_company
                ? "INSERT OR IGNORE INTO units (company_id, symbol, formal_name, uqc, decimal_places) "
                  "VALUES (?1, ?2, ?3, ?4, ?5)"
                : "INSERT INTO units (company_id, symbol, formal_name, uqc, decimal_places) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!st.ok()) return st.take_error();
    for (const auto& u : kUnits) {
        st->reset();
        st->bind_all(company_id, u.symbol, u.formal_name, u.uqc, u.decimal_places);
        if (auto r = st->run(); !r.ok()) return r;
    }
    return {};
}

// Groups have to be seeded first, since each ledger names its group and the name is turned into an
// id here. One prepared statement is reused for all rows, and the first failure ends the loop.
Status seed_sample_ledgers(sqlite3* db) {
    auto st = Statement::prepare(db,
                                 "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit, state, "
                                 "state_code, gstin, address) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!st.ok()) return st.take_error();
    for (const auto& l : kSampleLedgers) {
        auto group_id = group_or_fallback(db, kSampleCompanyId, l.group);
        if (!group_id.ok()) return group_id.take_error();
        st->reset();
        st->bind_all(kSampleCompanyId, l.name, *group_id, l.opening_balance, l.is_debit);
        // These four texts may be null pointers, which is why they are bound apart from the first
        // five values. Binding null explicitly means each row sets all nine parameters itself and
        // does not depend on what reset does with the previous ledger's values.
        const char* texts[] = {l.state, l.state_code, l.gstin, l.address};
        for (int i = 0; i < 4; ++i) {
            // The array index plus 6 gives the parameter number: index 0 is ?6 for state and index
            // 2 is ?8 for gstin. The array order must follow the column list of the INSERT.
            if (texts[i]) st->bind_text(6 + i, texts[i]);
            else st->bind_null(6 + i);
        }
        if (auto r = st->run(); !r.ok()) return r;
    }
    return {};
}

// Units must already be in place, because each item finds its unit by symbol.
Status seed_sample_items(sqlite3* db) {
    auto st = Statement::prepare(db,
                                 "INSERT INTO stock_items (company_id, name, unit_id, hsn_sac, taxability, gst_rate, "
                                 "opening_qty, opening_rate, opening_val) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!st.ok()) return st.take_error();
    for (const auto& item : kSampleItems) {
        // The sample company's own unit of that symbol, so its items never
        // point at another company's units.
        int64_t unit_id = 1;
        auto found = find_id(db, "SELECT id FROM units WHERE company_id = ?1 AND symbol = ?2 LIMIT 1",
                             kSampleCompanyId, item.unit_symbol);
        // When no unit has the symbol, unit_id keeps its starting value of 1, the same id that
        // fallback_unit_id gives for company 1.
        if (found.ok() && *found) unit_id = **found;
        st->reset();
        // Quantity, rate and value are bound as three separate figures and nothing here multiplies
        // them, so an edited sample item needs all three kept in step.
        st->bind_all(kSampleCompanyId, item.name, unit_id, item.hsn_sac, item.taxability, item.gst_rate,
                     item.opening_qty, item.opening_rate, item.opening_val);
        if (auto r = st->run(); !r.ok()) return r;
    }
    return {};
}

// The statement passed in must take the company id as ?1 and the pair as ?2 and ?3. This lets
// godowns and cost centres share one loop although their second column differs.
Status insert_pairs(sqlite3* db, const char* sql, const NamePair* rows, size_t n) {
    auto st = Statement::prepare(db, sql);
    if (!st.ok()) return st.take_error();
    for (size_t i = 0; i < n; ++i) {
        st->reset();
        st->bind_all(kSampleCompanyId, rows[i].first, rows[i].second);
        if (auto r = st->run(); !r.ok()) return r;
    }
    return {};
}

// The seeding proper, for a new books file only: once a company exists the
// books are the user's, and a table that is empty there (one an upgrade has
// just created, or one the user emptied) stays empty, so that a restored
// older backup never gains sample stock that no voucher bought. Within a new
// file each table is still judged by itself and only an empty one is filled.
Status seed_tables(sqlite3* db) {
    // This count decides everything below: with even one company present, nothing is seeded. It
    // must be taken before seed_company_row, which makes the count 1.
    auto companies = count_rows(db, "SELECT COUNT(*) FROM companies");
    if (!companies.ok()) return companies.take_error();
    if (*companies != 0) return {};
    if (auto st = seed_company_row(db); !st.ok()) return st;

    auto groups = count_rows(db, "SELECT COUNT(*) FROM account_groups");
    if (!groups.ok()) return groups.take_error();
    if (*groups == 0)
        if (auto st = insert_groups(db, kSampleCompanyId, false); !st.ok()) return st;

    auto units = count_rows(db, "SELECT COUNT(*) FROM units");
    if (!units.ok()) return units.take_error();
    if (*units == 0)
        if (auto st = insert_units(db, kSampleCompanyId, false); !st.ok()) return st;

    // Ledgers come after groups and stock items after units, because the later rows look up the
    // earlier ones by name or symbol.
    auto ledgers = count_rows(db, "SELECT COUNT(*) FROM ledgers");
    if (!ledgers.ok()) return ledgers.take_error();
    if (*ledgers == 0)
        if (auto st = seed_sample_ledgers(db); !st.ok()) return st;

    auto items = count_rows(db, "SELECT COUNT(*) FROM stock_items");
    if (!items.ok()) return items.take_error();
    if (*items == 0)
        if (auto st = seed_sample_items(db); !st.ok()) return st;

    auto godowns = count_rows(db, "SELECT COUNT(*) FROM godowns");
    if (!godowns.ok() || *godowns == 0)
        if (auto st = insert_pairs(db, "INSERT INTO godowns (company_id, name, address) VALUES (?1, ?2, ?3)",
                                   kSampleGodowns, std::size(kSampleGodowns));
            !st.ok())
            return st;

    auto centres = count_rows(db, "SELECT COUNT(*) FROM cost_centres");
    if (!centres.ok() || *centres == 0)
        if (auto st = insert_pairs(db, "INSERT INTO cost_centres (company_id, name, category) VALUES (?1, ?2, ?3)",
                                   kSampleCostCentres, std::size(kSampleCostCentres));
            !st.ok())
            return st;
    return {};
}

}  // namespace

// One transaction: a failure leaves no half-seeded table behind, so the
// next opening seeds it whole instead of counting a partial table as filled.
Status Database::seed_defaults_locked(int* failure_code) {
    auto note_code = [&] {
        // SQLite keeps this code for the most recent failing call on the connection, so it has to
        // be read before another call replaces it. A null pointer means the caller does not want
        // the code, and on success the caller's variable is left untouched.
        if (failure_code) *failure_code = sqlite3_extended_errcode(conn_);
    };
    auto tx = sqlite::Transaction::begin(conn_);
    if (!tx.ok()) {
        note_code();
        return tx.take_error();
    }
    if (auto st = seed_tables(conn_); !st.ok()) {
        note_code();  // before the guard's rollback clears it
        return st;
    }
    auto committed = tx->commit();
    if (!committed.ok()) note_code();
    return committed;
}

// The company row must exist before this runs, since the ledger statement selects from it; without
// that row the SELECT yields nothing and no ledger is written, yet no error appears. Groups come
// before ledgers for the name lookup. No transaction is opened here, so the caller has to hold
// one.
Status Database::seed_company_defaults(sqlite3* conn, int64_t company_id) {
    if (auto st = insert_groups(conn, company_id, true); !st.ok()) return st;
    if (auto st = insert_units(conn, company_id, true); !st.ok()) return st;
    auto st = Statement::prepare(conn,
                                 // The company's own state, so that nothing it books reads as another state's.
                                 "INSERT OR IGNORE INTO ledgers (company_id, name, group_id, opening_balance, is_debit, "
                                 "state, state_code) SELECT ?1, ?2, ?3, 0.0, ?4, state, state_code FROM companies "
                                 "WHERE id = ?1");
    if (!st.ok()) return st.take_error();
    for (const auto& l : kCompanyLedgers) {
        auto group_id = group_or_fallback(conn, company_id, l.group);
        if (!group_id.ok()) return group_id.take_error();
        st->reset();
        // Only four values are bound: ?1 serves as both the ledger's company and the WHERE
        // condition, while the state columns come from the company row.
        st->bind_all(company_id, l.name, *group_id, l.is_debit);
        if (auto r = st->run(); !r.ok()) return r;
    }
    return {};
}

// Checks the record, inserts the company and then its defaults, all without a transaction of its
// own. That lets create_company_locked and split_company each include it in theirs, and either
// must roll back if it fails after the company row is in.
Result<int64_t> Database::insert_company_rows(sqlite3* conn, const Company& c) {
    if (auto s = db_detail::check_company_record(c); !s.ok()) return s.take_error();
    auto st = Statement::prepare(conn,
                                 "INSERT INTO companies (name, financial_year_from, books_from, state, state_code, "
                                 "pincode, gstin, pan, currency_symbol, phone, email) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    if (!st.ok()) return st.take_error();
    st->bind_all(c.name, c.financial_year_from, c.books_from, c.state, c.state_code, c.pincode, c.gstin, c.pan,
                 c.currency_symbol, c.phone, c.email);
    if (auto r = st->run(); !r.ok()) return r.take_error();
    // The id must be read before the defaults are seeded, because each row inserted there moves
    // the connection's last rowid on.
    const int64_t id = sqlite3_last_insert_rowid(conn);
    if (auto r = seed_company_defaults(conn, id); !r.ok()) return r.take_error();
    return id;
}

// One transaction: a company whose defaults fail to write is not left
// behind half-made in the company list.
Result<int64_t> Database::create_company_locked(const Company& c) {
    auto tx = sqlite::Transaction::begin(conn_);
    if (!tx.ok()) return tx.take_error();
    auto id = insert_company_rows(conn_, c);
    if (!id.ok()) return id.take_error();
    if (auto r = tx->commit(); !r.ok()) return r.take_error();
    // The id is handed out only after the commit succeeds, so a caller never receives the id of a
    // company that was rolled back.
    return *id;
}

}  // namespace zelvora
