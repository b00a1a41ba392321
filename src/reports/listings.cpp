// Day book, audit trail and stock summary.
#include "db/sqlite.h"
#include "reports/statements.h"

namespace zelvora::reports_detail {

namespace {

// The vouchers of the period (each end open when absent) and, when given,
// of one day, as plain bounds on the date that the date index serves: ?2
// first day, ?3 last day, ?4 the day.
std::string day_book_where(const ReportPeriod& period, const std::optional<std::string>& date) {
    // Bounds keep their numbers when one is skipped: with only `to` set the text is "v.company_id
    // = ?1 AND v.date <= ?3", and ?2 simply goes unused. That lets the callers append ?5 and ?6
    // without counting what came before.
    std::string where = "v.company_id = ?1";
    if (period.from) where += " AND v.date >= ?2";
    if (period.to) where += " AND v.date <= ?3";
    if (date) where += " AND v.date = ?4";
    return where;
}

// Must test the same conditions as day_book_where. In the count query without bounds ?1 is the
// highest number, so binding ?4 there would be out of range for SQLite.
void bind_bounds(sqlite::Statement& q, int64_t company_id, const ReportPeriod& period,
                 const std::optional<std::string>& date) {
    q.bind(1, company_id);
    if (period.from) q.bind(2, period.from->iso());
    if (period.to) q.bind(3, period.to->iso());
    if (date) q.bind(4, *date);
}

}  // namespace

// Period and date are joined by AND, so a date outside the period lists nothing. For one day the
// id alone gives the same order as date and id together. The id also breaks ties within a day,
// which keeps pages from overlapping while the vouchers stay unchanged.
Result<std::vector<DayBookItem>> day_book(sqlite3* db, int64_t company_id, const ReportPeriod& period,
                                          const std::optional<std::string>& date, int64_t limit, int64_t offset) {
    // Both orderings follow the vouchers' paging indexes.
    const std::string sql = std::string(
        "SELECT v.id, v.date, v.voucher_type, v.voucher_number, "
        "COALESCE(l.name, 'Multiple / Cash'), v.total_amount, v.narration "
        "FROM vouchers v LEFT JOIN ledgers l ON l.id = v.party_ledger_id WHERE ") +
        day_book_where(period, date) + (date ? " ORDER BY v.id DESC LIMIT ?5 OFFSET ?6" : " ORDER BY v.date DESC, v.id DESC LIMIT ?5 OFFSET ?6");
    auto q = sqlite::Statement::prepare(db, sql.c_str());
    if (!q) return q.take_error();
    bind_bounds(*q, company_id, period, date);
    // Limit 50 with offset 100 skips the first 100 vouchers and returns up to 50 after them.
    q->bind(5, limit);
    q->bind(6, offset);
    return sqlite::query_all<DayBookItem>(*q, [](sqlite::RowReader& r) {
        DayBookItem item;
        // Columns are read by position, so this chain must keep the order of the SELECT list.
        r >> item.id >> item.date >> item.voucher_type >> item.voucher_number >> item.party_name >>
            item.amount >> item.narration;
        return item;
    });
}

// Shares the filter and binder with day_book, so the total covers the rows its pages run through.
// No condition touches the ledger, hence no join.
Result<int64_t> day_book_count(sqlite3* db, int64_t company_id, const ReportPeriod& period,
                               const std::optional<std::string>& date) {
    const std::string sql = std::string("SELECT COUNT(*) FROM vouchers v WHERE ") + day_book_where(period, date);
    auto q = sqlite::Statement::prepare(db, sql.c_str());
    if (!q) return q.take_error();
    bind_bounds(*q, company_id, period, date);
    // COUNT without grouping yields one row even when no voucher matches, so an empty day book
    // gives 0.
    return sqlite::query_one<int64_t>(*q, [](sqlite::RowReader& r) {
        int64_t count = 0;
        r >> count;
        return count;
    });
}

// Reads the voucher's type, number and amount from the audit row itself, so an entry does not
// depend on the voucher still existing.
Result<std::vector<AuditTrailRecord>> audit_trail(sqlite3* db, int64_t company_id, int64_t limit) {
    auto q = sqlite::Statement::prepare(db,
        "SELECT id, timestamp, action, voucher_id, voucher_type, voucher_number, amount, "
        "\"user\", details FROM audit_trail WHERE company_id = ?1 ORDER BY id DESC LIMIT ?2");
    if (!q) return q.take_error();
    q->bind_all(company_id, limit);
    return sqlite::query_all<AuditTrailRecord>(*q, [](sqlite::RowReader& r) {
        AuditTrailRecord a;
        r >> a.id >> a.timestamp >> a.action >> a.voucher_id >> a.voucher_type >> a.voucher_number >>
            a.amount >> a.user >> a.details;
        return a;
    });
}

// Works on valuations already in memory and keeps their order, one row per item, zero quantities
// included.
std::vector<StockSummaryRow> stock_summary_of(const std::vector<ItemValuation>& items) {
    std::vector<StockSummaryRow> rows;
    rows.reserve(items.size());
    for (const auto& item : items) {
        StockSummaryRow row;
        row.item_name = item.name;
        row.hsn_sac = item.hsn_sac;
        row.unit = item.unit.value_or("");  // no unit row: listed without one
        row.opening_qty = item.opening_qty;
        row.inward_qty = item.inward_qty;
        row.outward_qty = item.outward_qty;
        row.closing_qty = item.closing_qty;
        row.closing_val = item.closing_value.rupees();
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::vector<StockSummaryRow>> stock_summary(sqlite3* db, int64_t company_id, const ReportPeriod& period) {
    auto dates = resolve_dates(db, company_id, period);
    if (!dates) return dates.take_error();
    auto items = read_item_valuations(db, company_id, *dates);
    if (!items) return items.take_error();
    return stock_summary_of(*items);
}

}  // namespace zelvora::reports_detail
