// Companies and masters: one statement per operation. The SELECTs list
// their columns in the record's field order, so each row maps left to right.
#include <string_view>

#include "db/database.h"
#include "db/record_checks.h"
#include "db/sqlite.h"

namespace zelvora {

namespace {

using sqlite::RowReader;
using sqlite::Statement;

// The trailing blank matters: the callers append "WHERE ..." or "ORDER BY ..." straight to this
// text.
constexpr const char* kCompanyColumns =
    "SELECT id, name, financial_year_from, books_from, state, state_code, pincode, gstin, pan, currency_symbol, "
    "phone, email FROM companies ";

// Mapping is by position alone, so a column added to kCompanyColumns needs its field at the same
// place in this chain. Here gstin comes before pan; in read_ledger it is the other way round, and
// since both are text a swap would go unnoticed.
Company read_company(RowReader& r) {
    Company c;
    r >> c.id >> c.name >> c.financial_year_from >> c.books_from >> c.state >> c.state_code >> c.pincode >>
        c.gstin >> c.pan >> c.currency_symbol >> c.phone >> c.email;
    return c;
}

AccountGroup read_group(RowReader& r) {
    AccountGroup g;
    r >> g.id >> g.company_id >> g.name >> g.parent_id >> g.nature >> g.is_primary;
    return g;
}

Unit read_unit(RowReader& r) {
    Unit u;
    r >> u.id >> u.company_id >> u.symbol >> u.formal_name >> u.uqc >> u.decimal_places;
    return u;
}

// A macro rather than a constant, so that the compiler joins it with the WHERE literal written
// next to it. The l. and g. prefixes are required because both tables have id, company_id and name
// columns. The inner join drops no ledger as long as the foreign key holds, since group_id is NOT
// NULL.
#define ZELVORA_LEDGER_SELECT                                                                             \
    "SELECT l.id, l.company_id, l.name, l.group_id, g.name, l.opening_balance, l.is_debit, l.address, "   \
    "l.state, l.state_code, l.pincode, l.pan, l.gstin, l.registration_type, l.bank_name, l.account_no, " \
    "l.ifsc_code, l.credit_period_days, l.credit_limit "                                                  \
    "FROM ledgers l JOIN account_groups g ON l.group_id = g.id "

// The fifth column is the group's name from the join; the other eighteen come from the ledger row
// itself.
Ledger read_ledger(RowReader& r) {
    Ledger l;
    r >> l.id >> l.company_id >> l.name >> l.group_id >> l.group_name >> l.opening_balance >> l.is_debit >>
        l.address >> l.state >> l.state_code >> l.pincode >> l.pan >> l.gstin >> l.registration_type >>
        l.bank_name >> l.account_no >> l.ifsc_code >> l.credit_period_days >> l.credit_limit;
    return l;
}

// unit_symbol is the sixth column and comes from the units table, so this reader fits only a
// SELECT that joins units, as get_stock_items_on does.
StockItem read_item(RowReader& r) {
    StockItem s;
    r >> s.id >> s.company_id >> s.name >> s.stock_group_id >> s.unit_id >> s.unit_symbol >> s.hsn_sac >>
        s.taxability >> s.gst_rate >> s.opening_qty >> s.opening_rate >> s.opening_val;
    return s;
}

Godown read_godown(RowReader& r) {
    Godown g;
    // Read into a plain int64_t and then assigned, so the reader picks its conversion by this
    // local's type and not by the type of the record's id field.
    int64_t id = 0;
    r >> id >> g.company_id >> g.name >> g.address;
    g.id = id;
    return g;
}

CostCentre read_cost_centre(RowReader& r) {
    CostCentre c;
    int64_t id = 0;
    r >> id >> c.company_id >> c.name >> c.category;
    c.id = id;
    return c;
}

// The shared path of the list queries: prepare, bind, map each row. The parameters are bound in
// the order given, the first to ?1; with none, as for the company list, the pack is simply empty.
template <class T, class Map, class... Ts>
Result<std::vector<T>> list(sqlite3* db, std::string_view sql, Map map, const Ts&... params) {
    auto st = Statement::prepare(db, sql);
    if (!st.ok()) return st.take_error();
    st->bind_all(params...);
    return sqlite::query_all<T>(*st, map);
}

// A registration type outside the four known ones is judged from the GSTIN.
std::string normalised_registration_type(const Ledger& l) {
    // The ledgers table has a CHECK on just these four spellings, so any other text would make the
    // INSERT fail. The comparison is case-sensitive: "regular" with a GSTIN becomes "Regular", but
    // "regular" without one becomes "Unregistered". A GSTIN of nothing but white space counts as
    // none.
    const std::string& t = l.registration_type;
    if (t == "Regular" || t == "Composition" || t == "Unregistered" || t == "Consumer") return t;
    return l.gstin && db_detail::has_content(*l.gstin) ? "Regular" : "Unregistered";
}

}  // namespace

// The _on methods read through the connection they are handed, while the _locked ones work on the
// object's own conn_.
Result<std::vector<Company>> Database::get_companies_on(sqlite3* conn) {
    return list<Company>(conn, std::string(kCompanyColumns) + "ORDER BY id ASC", read_company);
}

// The return type has no value for "no such company", unlike the optional of get_ledger_by_id_on.
Result<Company> Database::get_company_on(sqlite3* conn, int64_t company_id) {
    auto st = Statement::prepare(conn, std::string(kCompanyColumns) + "WHERE id = ?1");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id);
    return sqlite::query_one<Company>(*st, read_company);
}

// Overwrites every editable column with the record's value, so a caller must pass the complete
// company and not just the changed fields. The answer is false when no row has the id.
Result<bool> Database::update_company_locked(const Company& c) {
    if (auto s = db_detail::check_company_record(c); !s.ok()) return s.take_error();
    auto st = Statement::prepare(conn_,
                                 "UPDATE companies SET name = ?1, financial_year_from = ?2, books_from = ?3, "
                                 "state = ?4, state_code = ?5, pincode = ?6, gstin = ?7, pan = ?8, "
                                 "currency_symbol = ?9, phone = ?10, email = ?11 WHERE id = ?12");
    if (!st.ok()) return st.take_error();
    // The id is bound last, as ?12, because the WHERE clause follows the eleven SET columns.
    st->bind_all(c.name, c.financial_year_from, c.books_from, c.state, c.state_code, c.pincode, c.gstin, c.pan,
                 c.currency_symbol, c.phone, c.email, c.id);
    if (auto r = st->run(); !r.ok()) return r.take_error();
    // SQLite counts the rows the WHERE clause matched, even if no value differs, so saving an
    // unchanged company still answers true. The count belongs to the latest write on this
    // connection and must be read before another one runs.
    return sqlite3_changes(conn_) > 0;
}

Result<std::vector<AccountGroup>> Database::get_groups_on(sqlite3* conn, int64_t company_id) {
    return list<AccountGroup>(conn,
                              "SELECT id, company_id, name, parent_id, nature, is_primary FROM account_groups "
                              "WHERE company_id = ?1 ORDER BY name ASC",
                              read_group, company_id);
}

// The symbol column has SQLite's default collation, so the order is byte-wise and capitals come
// first: "Nos" is listed before "kg". The lists ordered by name behave the same way.
Result<std::vector<Unit>> Database::get_units_on(sqlite3* conn, int64_t company_id) {
    return list<Unit>(conn,
                      "SELECT id, company_id, symbol, formal_name, uqc, decimal_places FROM units "
                      "WHERE company_id = ?1 ORDER BY symbol ASC",
                      read_unit, company_id);
}

Result<std::vector<Ledger>> Database::get_ledgers_on(sqlite3* conn, int64_t company_id) {
    return list<Ledger>(conn, ZELVORA_LEDGER_SELECT "WHERE l.company_id = ?1 ORDER BY l.name ASC", read_ledger,
                        company_id);
}

// An unknown id gives an empty optional, not an error. The id is unique across all companies, so
// no company is asked for; the record's company_id tells whose ledger it is.
Result<std::optional<Ledger>> Database::get_ledger_by_id_on(sqlite3* conn, int64_t ledger_id) {
    auto st = Statement::prepare(conn, ZELVORA_LEDGER_SELECT "WHERE l.id = ?1");
    if (!st.ok()) return st.take_error();
    st->bind_all(ledger_id);
    return sqlite::query_optional<Ledger>(*st, read_ledger);
}

// The unit is joined because unit_id is NOT NULL. stock_group_id may be NULL and is returned as a
// bare id; an inner join on it would lose the items without a group.
Result<std::vector<StockItem>> Database::get_stock_items_on(sqlite3* conn, int64_t company_id) {
    return list<StockItem>(conn,
                           "SELECT s.id, s.company_id, s.name, s.stock_group_id, s.unit_id, u.symbol, s.hsn_sac, "
                           "s.taxability, s.gst_rate, s.opening_qty, s.opening_rate, s.opening_val "
                           "FROM stock_items s JOIN units u ON s.unit_id = u.id "
                           "WHERE s.company_id = ?1 ORDER BY s.name ASC",
                           read_item, company_id);
}

// Listed in order of creation, as the ids are ascending, and not by name like ledgers and items.
Result<std::vector<Godown>> Database::get_godowns_on(sqlite3* conn, int64_t company_id) {
    return list<Godown>(conn,
                        "SELECT id, company_id, name, address FROM godowns WHERE company_id = ?1 ORDER BY id ASC",
                        read_godown, company_id);
}

Result<std::vector<CostCentre>> Database::get_cost_centres_on(sqlite3* conn, int64_t company_id) {
    return list<CostCentre>(conn,
                            "SELECT id, company_id, name, category FROM cost_centres WHERE company_id = ?1 "
                            "ORDER BY id ASC",
                            read_cost_centre, company_id);
}

namespace {
// Runs an INSERT and answers the new row's id, read under the same hold of
// the lock as the insert.
Result<int64_t> insert_returning_id(sqlite3* db, Statement& st) {
    // Must return here on failure: the call below would otherwise answer the id of an earlier
    // insert on this connection.
    if (auto r = st.run(); !r.ok()) return r.take_error();
    return static_cast<int64_t>(sqlite3_last_insert_rowid(db));
}
}  // namespace

// The record's id and group_name are not stored: the id comes from the table, the group's name
// from the join on reading. A second ledger of the same name in the company fails on the UNIQUE
// constraint. That constraint is case-sensitive, so "Cash" and "cash" can both exist, although
// get_or_create_ledger_locked treats them as one name.
Result<int64_t> Database::create_ledger_locked(const Ledger& l) {
    if (auto refused = db_detail::check_ledger_record(l); !refused.ok()) return refused.take_error();
    auto st = Statement::prepare(conn_,
                                 "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit, address, "
                                 "state, state_code, pincode, pan, gstin, registration_type, bank_name, account_no, "
                                 "ifsc_code, credit_period_days, credit_limit) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
    if (!st.ok()) return st.take_error();
    // The registration type goes in as ?12 in its normalised form; the other values are bound as
    // they stand in the record.
    st->bind_all(l.company_id, l.name, l.group_id, l.opening_balance, l.is_debit, l.address, l.state, l.state_code,
                 l.pincode, l.pan, l.gstin, normalised_registration_type(l), l.bank_name, l.account_no, l.ifsc_code,
                 l.credit_period_days, l.credit_limit);
    return insert_returning_id(conn_, *st);
}

// opening_val is stored as given and not worked out from quantity and rate. Unlike a ledger's
// registration type, taxability is not normalised: text outside the three the table's CHECK allows
// makes the insert fail.
Result<int64_t> Database::create_stock_item_locked(const StockItem& s) {
    if (auto refused = db_detail::check_stock_item_record(s); !refused.ok()) return refused.take_error();
    auto st = Statement::prepare(conn_,
                                 "INSERT INTO stock_items (company_id, name, stock_group_id, unit_id, hsn_sac, "
                                 "taxability, gst_rate, opening_qty, opening_rate, opening_val) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    if (!st.ok()) return st.take_error();
    st->bind_all(s.company_id, s.name, s.stock_group_id, s.unit_id, s.hsn_sac, s.taxability, s.gst_rate,
                 s.opening_qty, s.opening_rate, s.opening_val);
    return insert_returning_id(conn_, *st);
}

// A repeated name within the company is refused by the table's UNIQUE constraint, so that error
// comes from the insert and not from the record check.
Result<int64_t> Database::create_godown_locked(const Godown& g) {
    if (auto refused = db_detail::check_godown_record(g); !refused.ok()) return refused.take_error();
    auto st = Statement::prepare(conn_, "INSERT INTO godowns (company_id, name, address) VALUES (?1, ?2, ?3)");
    if (!st.ok()) return st.take_error();
    st->bind_all(g.company_id, g.name, g.address);
    return insert_returning_id(conn_, *st);
}

Result<int64_t> Database::create_cost_centre_locked(const CostCentre& c) {
    if (auto refused = db_detail::check_cost_centre_record(c); !refused.ok()) return refused.take_error();
    auto st = Statement::prepare(conn_, "INSERT INTO cost_centres (company_id, name, category) VALUES (?1, ?2, ?3)");
    if (!st.ok()) return st.take_error();
    st->bind_all(c.company_id, c.name, c.category);
    return insert_returning_id(conn_, *st);
}

}  // namespace zelvora
