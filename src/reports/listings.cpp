// Day book, audit trail and stock summary.
#include "db/sqlite.h"
#include "reports/statements.h"

namespace zelvora::reports_detail {

// Reads vouchers and audit records page by page, newest first, and turns item valuations into
// stock summary rows. The list functions share one pattern: prepare, bind, step until no row is
// left, and give up the whole list on the first error instead of returning part of it. day_book
// and day_book_count apply the same company and date conditions, so the count covers all the pages
// of the matching list; a change to one filter has to be made in the other.
Result<std::vector<DayBookItem>> day_book(sqlite3* db, int64_t company_id,
                                          const std::optional<std::string>& date, int64_t limit,
                                          int64_t offset) {
    // Both orderings follow the vouchers' paging indexes.
    auto q = sqlite::Statement::prepare(db, date
        ? "SELECT v.id, v.date, v.voucher_type, v.voucher_number, "
          "COALESCE(l.name, 'Multiple / Cash'), v.total_amount, v.narration "
          "FROM vouchers v LEFT JOIN ledgers l ON l.id = v.party_ledger_id "
          "WHERE v.company_id = ?1 AND v.date = ?4 ORDER BY v.id DESC LIMIT ?2 OFFSET ?3"
        : "SELECT v.id, v.date, v.voucher_type, v.voucher_number, "
          "COALESCE(l.name, 'Multiple / Cash'), v.total_amount, v.narration "
          "FROM vouchers v LEFT JOIN ledgers l ON l.id = v.party_ledger_id "
          "WHERE v.company_id = ?1 ORDER BY v.date DESC, v.id DESC LIMIT ?2 OFFSET ?3");
    if (!q) return q.take_error();
    q->bind_all(company_id, limit, offset);
    // Parameter 4 exists only in the dated statement, so it is bound only when a date is given.
    // The first three numbers mean the same in both statements.
    if (date) q->bind_text(4, *date);
    std::vector<DayBookItem> items;
    for (;;) {
        auto more = q->step();
        if (!more) return more.take_error();
        if (!*more) break;
        DayBookItem item;
        sqlite::RowReader r(*q);
        // Values are taken by position, so this order must follow the SELECT list, which is the
        // same in both statements.
        r >> item.id >> item.date >> item.voucher_type >> item.voucher_number >> item.party_name >>
            item.amount >> item.narration;
        if (!r.ok()) return r.status().take_error();
        items.push_back(std::move(item));
    }
    return items;
}

// The date is parameter 2 here and not 4 as in day_book, because this statement has no limit or
// offset.
Result<int64_t> day_book_count(sqlite3* db, int64_t company_id,
                               const std::optional<std::string>& date) {
    auto q = sqlite::Statement::prepare(db, date
        ? "SELECT COUNT(*) FROM vouchers WHERE company_id = ?1 AND date = ?2"
        : "SELECT COUNT(*) FROM vouchers WHERE company_id = ?1");
    if (!q) return q.take_error();
    q->bind_all(company_id);
    if (date) q->bind_text(2, *date);
    return sqlite::query_one<int64_t>(*q, [](sqlite::RowReader& r) {
        int64_t count = 0;
        r >> count;
        return count;
    });
}

// Orders by id and not by timestamp, so the limit keeps the records with the highest ids.
Result<std::vector<AuditTrailRecord>> audit_trail(sqlite3* db, int64_t company_id, int64_t limit) {
    auto q = sqlite::Statement::prepare(db,
        "SELECT id, timestamp, action, voucher_id, voucher_type, voucher_number, amount, "
        "\"user\", details FROM audit_trail WHERE company_id = ?1 ORDER BY id DESC LIMIT ?2");
    if (!q) return q.take_error();
    q->bind_all(company_id, limit);
    std::vector<AuditTrailRecord> records;
    for (;;) {
        auto more = q->step();
        if (!more) return more.take_error();
        if (!*more) break;
        AuditTrailRecord a;
        sqlite::RowReader r(*q);
        r >> a.id >> a.timestamp >> a.action >> a.voucher_id >> a.voucher_type >> a.voucher_number >>
            a.amount >> a.user >> a.details;
        if (!r.ok()) return r.status().take_error();
        records.push_back(std::move(a));
    }
    return records;
}

// Works on valuations that are already in memory, which lets the dashboard reuse its single read.
// Rows keep the order of the items, and there may be fewer rows than items.
std::vector<StockSummaryRow> stock_summary_of(const std::vector<ItemValuation>& items) {
    std::vector<StockSummaryRow> rows;
    rows.reserve(items.size());
    for (const auto& item : items) {
        if (!item.unit) continue;  // an item without its unit row is not listed
        StockSummaryRow row;
        row.item_name = item.name;
        row.hsn_sac = item.hsn_sac;
        row.unit = *item.unit;
        row.opening_qty = item.opening_qty;
        row.inward_qty = item.inward_qty;
        row.outward_qty = item.outward_qty;
        row.closing_qty = item.closing_qty();
        // Only the value is rounded; the quantities pass through as they were computed. Rounding
        // comes after quantity times rate, so a rate with many decimals loses nothing before the
        // product.
        row.closing_val = money(item.value());
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::vector<StockSummaryRow>> stock_summary(sqlite3* db, int64_t company_id) {
    auto items = read_item_valuations(db, company_id);
    if (!items) return items.take_error();
    return stock_summary_of(*items);
}

}  // namespace zelvora::reports_detail
