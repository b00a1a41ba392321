/*
 * Narrows the tables a report reads to one period by shadowing them with temporary views. SQLite
 * looks up an unqualified table name in temp before main, so a statement that names vouchers reads
 * the view for as long as it exists. The bounds reach the views through a one-row temp table, and
 * a guard drops both once the body has run.
 */
#include "reports/period.h"

#include "db/sqlite.h"
#include "models/report_records.h"

namespace zelvora::reports_detail {

namespace {

// The entries and item lines follow their vouchers, so a statement that
// reads them without joining the vouchers sees the period too.
constexpr const char* kMakeViews =
    "CREATE TEMP VIEW vouchers AS SELECT * FROM main.vouchers "
    "WHERE date >= COALESCE((SELECT from_date FROM temp.report_period), date) "
    "AND date <= COALESCE((SELECT to_date FROM temp.report_period), date);"
    "CREATE TEMP VIEW voucher_entries AS SELECT * FROM main.voucher_entries "
    "WHERE voucher_id IN (SELECT id FROM temp.vouchers);"
    "CREATE TEMP VIEW inventory_entries AS SELECT * FROM main.inventory_entries "
    "WHERE voucher_id IN (SELECT id FROM temp.vouchers);";

// IF EXISTS lets the same script clean up when only some of the objects were made.
constexpr const char* kDropViews =
    "DROP VIEW IF EXISTS temp.inventory_entries;"
    "DROP VIEW IF EXISTS temp.voucher_entries;"
    "DROP VIEW IF EXISTS temp.vouchers;"
    "DROP TABLE IF EXISTS temp.report_period;";

struct ViewsGuard {
    sqlite3* db;
    ~ViewsGuard() { (void)sqlite::exec(db, kDropViews); }
};

Status make_views(sqlite3* db, const ReportPeriod& period) {
    if (auto made = sqlite::exec(db, "CREATE TEMP TABLE report_period (from_date TEXT, to_date TEXT)"); !made)
        return made;
    auto insert = sqlite::Statement::prepare(db, "INSERT INTO temp.report_period VALUES (?1, ?2)");
    if (!insert) return insert.take_error();
    // A missing bound is stored as NULL; COALESCE in the views then compares the row's date with
    // itself, which leaves that end open.
    insert->bind_all(period.from, period.to);
    if (auto ran = insert->run(); !ran) return ran;
    return sqlite::exec(db, kMakeViews);
}

}  // namespace

Status with_period(sqlite3* db, const ReportPeriod& period, const std::function<void(sqlite3*)>& body) {
    if (period.empty()) {
        body(db);
        return {};
    }
    // Views left by a call that could not drop them would hide vouchers
    // from every later report on this connection.
    (void)sqlite::exec(db, kDropViews);
    // Set up before the views are made, so a failure halfway or a body that throws still gets them
    // dropped.
    ViewsGuard guard{db};
    if (auto made = make_views(db, period); !made) return made;
    body(db);
    return {};
}

std::string period_date_text(const std::string& iso) {
    static const char* names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "2026-04-01" gives month 0*10+4 = 4, so names[3], and day 1 without its zero. A month of 13
    // would reach past the array, so such text goes back as it came.
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return iso;
    int month = (iso[5] - '0') * 10 + (iso[6] - '0');
    int day = (iso[8] - '0') * 10 + (iso[9] - '0');
    if (month < 1 || month > 12 || day < 1) return iso;
    return std::to_string(day) + "-" + names[month - 1] + "-" + iso.substr(0, 4);
}

}  // namespace zelvora::reports_detail
