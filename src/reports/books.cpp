#include "reports/books.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "db/sqlite.h"
#include "db/year_close.h"
#include "models/voucher_kinds.h"

namespace zelvora::reports_detail {

namespace {

// These are macros so that they can be pasted into the SQL literals below. A credit note counts as
// goods coming in and a debit note as goods going out. No type is in both lists, so a line adds to
// one side at most, and a voucher type in neither list moves no stock.
#define INWARD_TYPES "'Purchase', 'Receipt Note', 'Credit Note', 'Rejections In', 'Material In'"
#define OUTWARD_TYPES "'Sales', 'Delivery Note', 'Debit Note', 'Rejections Out', 'Material Out'"

// Date ranges whose entries a report sums, each a column of one statement.
// The period itself is always summed (as debits and credits), so a range
// equal to it costs no column of its own.
class Ranges {
public:
    static constexpr int kNone = -1;
    static constexpr int kPeriod = -2;

    Ranges(Date from, Date to) : from_(from), to_(to), lo_(from), hi_(to) {}

    int add(Date lo, Date hi) {
        if (hi < lo) return kNone;
        if (lo == from_ && hi == to_) return kPeriod;
        for (size_t i = 0; i < list_.size(); ++i)
            if (list_[i].first == lo && list_[i].second == hi) return static_cast<int>(i);
        list_.emplace_back(lo, hi);
        lo_ = std::min(lo_, lo);
        hi_ = std::max(hi_, hi);
        return static_cast<int>(list_.size() - 1);
    }
    const std::vector<std::pair<Date, Date>>& list() const { return list_; }
    Date lo() const { return lo_; }
    Date hi() const { return hi_; }

private:
    Date from_, to_, lo_, hi_;
    std::vector<std::pair<Date, Date>> list_;
};

// How the balance at the end of one day is found from the sums.
struct DayPlan {
    bool before_anchor = false;
    int forward = Ranges::kNone;   // anchor .. day
    int back = Ranges::kNone;      // day + 1 .. anchor - 1
    int own_year = Ranges::kNone;  // start of the day's year .. day
};

DayPlan plan_day(Ranges& ranges, const BookDates& dates, Date day) {
    DayPlan p;
    const Date anchor = dates.anchor();
    if (day >= anchor.plus_days(-1)) {
        p.forward = ranges.add(anchor, day);
    } else {
        p.before_anchor = true;
        p.back = ranges.add(day.plus_days(1), anchor.plus_days(-1));
        p.own_year = ranges.add(dates.year_start_of(day), day);
    }
    return p;
}

struct LedgerSums {
    std::vector<Money> ranges;
    Money debit, credit;

    Money at(int index) const {
        if (index == Ranges::kNone) return Money();
        if (index == Ranges::kPeriod) return debit - credit;
        return ranges[static_cast<size_t>(index)];
    }
};

Money balance_at(const LedgerSums& s, Money stored, bool profit_and_loss, const DayPlan& p) {
    if (!p.before_anchor) return stored + s.at(p.forward);
    if (profit_and_loss) return s.at(p.own_year);
    return stored - s.at(p.back);
}

// What the year ends between the day and the anchor closed into the
// reserves, for one income or expense ledger: its balance as the uniform
// rule would have it, less its balance within its own year.
Money closed_into_reserves(const LedgerSums& s, Money stored, const DayPlan& p) {
    if (!p.before_anchor) return Money();
    return (stored - s.at(p.back)) - s.at(p.own_year);
}

void bind_ranges(sqlite::Statement& st, const Ranges& ranges, int first_param) {
    int param = first_param;
    for (const auto& [lo, hi] : ranges.list()) {
        st.bind(param++, lo.iso());
        st.bind(param++, hi.iso());
    }
}

// The month of each voucher's date, as SQLite's own date functions read it
// (a date it would normalise or refuse counts in that month or in none):
// the index of its key among the months counted, or -1. A strict ISO date
// is read here; only anything else is asked of SQLite.
class MonthOf {
public:
    MonthOf(sqlite3* db, const MonthlyMovements* monthly) : db_(db), monthly_(monthly) {}

    Result<std::optional<int>> operator()(int64_t voucher, sqlite3_stmt* row, int date_col) {
        if (voucher == last_voucher_ && last_) return last_;
        const unsigned char* text = sqlite3_column_text(row, date_col);
        std::string key;
        bool known = false;
        if (text) {
            const std::string date(reinterpret_cast<const char*>(text));
            if (Date::parse_iso(date)) {
                key = date.substr(0, 7);
                known = true;
            } else {
                if (!ask_) {
                    auto q = sqlite::Statement::prepare(db_, "SELECT strftime('%Y-%m', ?1)");
                    if (!q) return q.take_error();
                    ask_.emplace(std::move(*q));
                }
                ask_->reset();
                ask_->bind(1, date);
                auto got = sqlite::query_optional<std::optional<std::string>>(*ask_, [](sqlite::RowReader& r) {
                    std::optional<std::string> v;
                    r >> v;
                    return v;
                });
                if (!got) return got.take_error();
                if (*got && **got) {
                    key = ***got;
                    known = true;
                }
            }
        }
        int found = -1;
        if (known)
            for (size_t i = 0; i < monthly_->keys.size(); ++i)
                if (monthly_->keys[i] == key) found = static_cast<int>(i);
        last_voucher_ = voucher;
        last_ = found;
        return last_;
    }

private:
    sqlite3* db_;
    const MonthlyMovements* monthly_;
    std::optional<sqlite::Statement> ask_;
    int64_t last_voucher_ = 0;
    std::optional<int> last_;
};

}  // namespace

Date BookDates::year_start_of(Date d) const {
    Date start = year.start;
    if (d >= start) {
        while (start.plus_years(1) <= d) start = start.plus_years(1);
    } else {
        while (start > d) start = start.plus_years(-1);
    }
    return start;
}

Result<BookDates> resolve_dates(sqlite3* db, int64_t company_id, const ReportPeriod& period) {
    BookDates dates;
    auto q = sqlite::Statement::prepare(db, "SELECT financial_year_from FROM companies WHERE id = ?1");
    if (!q) return q.take_error();
    q->bind_all(company_id);
    auto stored = sqlite::query_optional<std::optional<std::string>>(*q, [](sqlite::RowReader& r) {
        std::optional<std::string> v;
        r >> v;
        return v;
    });
    if (!stored) return stored.take_error();
    std::optional<Date> start;
    if (*stored && **stored) start = Date::parse_iso(***stored);
    if (start) {
        dates.has_year = true;
        dates.year = financial_year_from(*start);
    } else {
        // No year, no voucher in it; the dates only keep the arithmetic sound.
        dates.year = financial_year_from(period.from.value_or(period.to.value_or(Date())));
    }
    if (period.from && period.to) {
        dates.from = *period.from;
        dates.to = *period.to;
    } else if (period.from) {
        dates.from = *period.from;
        dates.to = financial_year_from(dates.year_start_of(*period.from)).end;
    } else if (period.to) {
        dates.to = *period.to;
        dates.from = dates.year_start_of(*period.to);
    } else {
        dates.from = dates.year.start;
        dates.to = dates.year.end;
    }
    dates.ytd_start = dates.to >= dates.anchor() ? dates.anchor() : dates.year_start_of(dates.to);
    return dates;
}

BookDates year_to_date(const BookDates& dates) {
    BookDates out = dates;
    out.from = dates.ytd_start;
    return out;
}

Money LedgerBook::total(StatementHead h, Money LedgerBalance::*field) const {
    Money sum;
    for (const auto& l : ledgers)
        if (l.head == h) sum += l.*field;
    return sum;
}

Result<LedgerBook> read_ledger_book(sqlite3* db, int64_t company_id, const BookDates& dates,
                                    const std::function<bool(GroupRole)>& keep, MonthlyMovements* monthly) {
    LedgerBook book;
    book.dates = dates;
    auto roles = read_group_roles(db, company_id);
    if (!roles) return roles.take_error();
    book.roles = std::move(*roles);

    auto lq = sqlite::Statement::prepare(db,
        "SELECT l.id, l.name, g.name, l.group_id, l.opening_balance, l.is_debit "
        "FROM ledgers l JOIN account_groups g ON g.id = l.group_id "
        "WHERE l.company_id = ?1 ORDER BY g.nature, g.name, l.name");
    if (!lq) return lq.take_error();
    lq->bind_all(company_id);
    std::unordered_map<int64_t, size_t> index;
    for (;;) {
        auto more = lq->step();
        if (!more) return more.take_error();
        if (!*more) break;
        LedgerBalance l;
        int64_t group_id = 0;
        sqlite::RowReader r(*lq);
        r >> l.id >> l.name >> l.group_name >> group_id;
        if (!r.ok()) return r.status().take_error();
        // Opening amount and side, each read for itself: a side that cannot
        // be read counts as credit.
        Money opening;
        sqlite::RowReader amount(*lq, 4);
        amount >> opening;
        sqlite::RowReader side(*lq, 5);
        int64_t is_debit = 0;
        side >> is_debit;
        if (!amount.ok()) opening = Money();
        if (!book.unreadable_opening) {
            if (!amount.ok()) book.unreadable_opening = amount.status().take_error();
            else if (!side.ok()) book.unreadable_opening = side.status().take_error();
        }
        l.stored_opening = side.ok() && is_debit != 0 ? opening : -opening;
        l.role = book.roles.role_of(group_id, l.group_name);
        if (keep && !keep(l.role)) continue;
        l.head = statement_head(l.role);
        book.stored_openings += l.stored_opening;
        index.emplace(l.id, book.ledgers.size());
        book.ledgers.push_back(std::move(l));
    }

    Ranges ranges(dates.from, dates.to);
    const DayPlan start = plan_day(ranges, dates, dates.from.plus_days(-1));
    const DayPlan end = plan_day(ranges, dates, dates.to);
    std::vector<LedgerSums> sums(book.ledgers.size());
    for (auto& s : sums) s.ranges.assign(ranges.list().size(), Money());

    if (dates.has_year) {
        // ?1 company, ?2/?3 every date summed, ?4/?5 the period, then two
        // per range. One pass: the vouchers' date-and-type index covers the
        // voucher side (orders and memoranda are left out without reading a
        // voucher row) and the entries' covering index the lines. The lines
        // are summed here, in whole paise, as they come: grouping them in
        // the statement would sort every line by its ledger first. When the
        // period is all that is summed its dates need no test.
        const bool period_only = ranges.list().empty();
        // A report of a few ledgers reads only their entries, through the
        // ledger index.
        std::vector<int64_t> kept;
        for (const auto& l : book.ledgers) kept.push_back(l.id);
        const int only_param = 6 + 2 * static_cast<int>(ranges.list().size());
        const std::string only_these =
            keep ? " AND +e.ledger_id IN (SELECT value FROM json_each(?" + std::to_string(only_param) + "))" : "";
        std::string flags = period_only ? ", 1" : ", v.date BETWEEN ?4 AND ?5";
        for (size_t i = 0; i < ranges.list().size(); ++i)
            flags += ", v.date BETWEEN ?" + std::to_string(6 + 2 * i) + " AND ?" + std::to_string(7 + 2 * i);
        const int voucher_col = 4 + static_cast<int>(ranges.list().size());
        if (monthly) flags += ", v.id, v.date";
        const std::string sql =
            "SELECT e.ledger_id, e.is_debit, e.amount" + flags +
            " FROM vouchers v JOIN voucher_entries e ON e.voucher_id = v.id "
            "WHERE v.company_id = ?1 AND v.date BETWEEN ?2 AND ?3 AND " + std::string(kAccountingVoucherSql) +
            " AND ?5 IS NOT NULL" + only_these;
        auto mq = sqlite::Statement::prepare(db, sql.c_str());
        if (!mq) return mq.take_error();
        mq->bind_all(company_id, ranges.lo().iso(), ranges.hi().iso(), dates.from.iso(), dates.to.iso());
        bind_ranges(*mq, ranges, 6);
        if (keep) mq->bind(only_param, id_list(kept));
        sqlite3_stmt* row = mq->handle();
        MonthOf month_of(db, monthly);
        std::array<std::unordered_set<int64_t>, 2> counted;
        for (;;) {
            auto more = mq->step();
            if (!more) return more.take_error();
            if (!*more) break;
            auto it = index.find(sqlite3_column_int64(row, 0));
            if (it == index.end()) continue;
            LedgerSums& s = sums[it->second];
            // A side other than 1 or 0 is neither a debit nor a credit of the
            // period, and nets as a credit.
            const bool has_side = sqlite3_column_type(row, 1) != SQLITE_NULL;
            const int64_t side = sqlite3_column_int64(row, 1);
            const bool is_debit = has_side && side == 1;
            const Money amount = Money::from_rupees(sqlite3_column_double(row, 2));
            if (has_side && (side == 0 || side == 1) && sqlite3_column_int(row, 3) != 0)
                (is_debit ? s.debit : s.credit) += amount;
            for (size_t i = 0; i < s.ranges.size(); ++i)
                if (sqlite3_column_int(row, 4 + static_cast<int>(i)) != 0) s.ranges[i] += is_debit ? amount : -amount;
            if (!monthly || sqlite3_column_int(row, 3) == 0) continue;
            const StatementHead head = book.ledgers[it->second].head;
            if (head != StatementHead::Sales && head != StatementHead::Purchases) continue;
            const int trend = head == StatementHead::Purchases ? 1 : 0;
            const int64_t voucher = sqlite3_column_int64(row, voucher_col);
            auto month = month_of(voucher, row, voucher_col + 1);
            if (!month) return month.take_error();
            if (**month < 0) continue;
            const size_t m = static_cast<size_t>(**month);
            if (counted[trend].insert(voucher).second) ++monthly->vouchers[trend][m];
            monthly->sums[trend][m] += is_debit ? amount : -amount;
        }
    }

    Money closed_at_start, closed_at_end;
    std::optional<size_t> reserves;
    for (size_t i = 0; i < book.ledgers.size(); ++i) {
        LedgerBalance& l = book.ledgers[i];
        const LedgerSums& s = sums[i];
        const bool pl = is_profit_and_loss_role(l.role);
        l.debit = s.debit;
        l.credit = s.credit;
        l.opening = balance_at(s, l.stored_opening, pl, start);
        l.closing = balance_at(s, l.stored_opening, pl, end);
        if (pl) {
            closed_at_start += closed_into_reserves(s, l.stored_opening, start);
            closed_at_end += closed_into_reserves(s, l.stored_opening, end);
        }
        if (db_detail::is_reserves_name(l.name) && (!reserves || l.id < book.ledgers[*reserves].id)) reserves = i;
    }
    // The year ends after a day moved its year's result into the reserves;
    // at that day the result still stands in the income and expense ledgers.
    if (!closed_at_start.is_zero() || !closed_at_end.is_zero()) {
        if (!reserves) {
            LedgerBalance line;
            line.name = "Reserves & Surplus";
            line.group_name = "Reserves & Surplus";
            line.role = GroupRole::ReservesAndSurplus;
            line.head = statement_head(line.role);
            book.ledgers.push_back(line);
            reserves = book.ledgers.size() - 1;
        }
        book.ledgers[*reserves].opening += closed_at_start;
        book.ledgers[*reserves].closing += closed_at_end;
    }
    return book;
}

Result<std::vector<ItemValuation>> read_item_valuations(sqlite3* db, int64_t company_id, const BookDates& dates) {
    Ranges ranges(dates.from, dates.to);
    const BookDates& d = dates;
    struct ItemPlan {
        DayPlan plan;
        Date day;
    };
    const ItemPlan at_start{plan_day(ranges, d, d.from.plus_days(-1)), d.from.plus_days(-1)};
    const ItemPlan at_end{plan_day(ranges, d, d.to), d.to};
    const ItemPlan at_year{plan_day(ranges, d, d.ytd_start.plus_days(-1)), d.ytd_start.plus_days(-1)};

    struct Sums {
        double qi = 0, qo = 0;
        Money ai;
    };
    struct Row {
        ItemValuation item;
        double oq = 0, orate = 0, oval = 0;
        Sums period;
        std::vector<Sums> ranges;
    };
    std::vector<Row> rows;
    std::unordered_map<int64_t, size_t> index;
    {
        // The unit's symbol is required, so it is null only when the unit
        // row is missing.
        auto q = sqlite::Statement::prepare(db,
            "SELECT s.name, COALESCE(s.hsn_sac, ''), u.symbol, s.opening_qty, s.opening_rate, s.opening_val, s.id "
            "FROM stock_items s LEFT JOIN units u ON u.id = s.unit_id WHERE s.company_id = ?1 ORDER BY s.name");
        if (!q) return q.take_error();
        q->bind_all(company_id);
        for (;;) {
            auto more = q->step();
            if (!more) return more.take_error();
            if (!*more) break;
            Row row;
            int64_t id = 0;
            sqlite::RowReader r(*q);
            r >> row.item.name >> row.item.hsn_sac >> row.item.unit >> row.oq >> row.orate >> row.oval >> id;
            if (!r.ok()) return r.status().take_error();
            row.ranges.resize(ranges.list().size());
            index.emplace(id, rows.size());
            rows.push_back(std::move(row));
        }
    }

    // Without a year no line counts. The vouchers of the dates are found
    // through their date-and-type index and their lines through the lines'
    // covering index, so neither a voucher row nor a line row is read; the
    // lines are summed here as they come rather than sorted by item first.
    // ?1 company, ?2/?3 every date summed, ?4/?5 the period, then two per
    // range. When the period is all that is summed its dates need no test.
    if (d.has_year && !rows.empty()) {
        std::string flags = ranges.list().empty() ? ", 1" : ", v.date BETWEEN ?4 AND ?5";
        for (size_t i = 0; i < ranges.list().size(); ++i)
            flags += ", v.date BETWEEN ?" + std::to_string(6 + 2 * i) + " AND ?" + std::to_string(7 + 2 * i);
        const std::string sql =
            "SELECT ie.stock_item_id, v.voucher_type IN (" INWARD_TYPES "), ie.quantity, ie.amount" + flags +
            " FROM vouchers v CROSS JOIN inventory_entries ie ON ie.voucher_id = v.id "
            "WHERE v.company_id = ?1 AND v.date BETWEEN ?2 AND ?3 AND ?5 IS NOT NULL "
            "AND v.voucher_type IN (" INWARD_TYPES ", " OUTWARD_TYPES ")";
        auto q = sqlite::Statement::prepare(db, sql.c_str());
        if (!q) return q.take_error();
        q->bind_all(company_id, ranges.lo().iso(), ranges.hi().iso(), d.from.iso(), d.to.iso());
        bind_ranges(*q, ranges, 6);
        sqlite3_stmt* line = q->handle();
        auto add = [](Sums& s, bool inward, double qty, Money amount) {
            if (inward) {
                s.qi += qty;
                s.ai += amount;
            } else {
                s.qo += qty;
            }
        };
        for (;;) {
            auto more = q->step();
            if (!more) return more.take_error();
            if (!*more) break;
            auto it = index.find(sqlite3_column_int64(line, 0));
            if (it == index.end()) continue;
            Row& row = rows[it->second];
            const bool inward = sqlite3_column_int(line, 1) != 0;
            const double qty = sqlite3_column_double(line, 2);
            const Money amount = Money::from_rupees(sqlite3_column_double(line, 3));
            if (sqlite3_column_int(line, 4) != 0) add(row.period, inward, qty, amount);
            for (size_t i = 0; i < row.ranges.size(); ++i)
                if (sqlite3_column_int(line, 5 + static_cast<int>(i)) != 0) add(row.ranges[i], inward, qty, amount);
        }
    }

    std::vector<ItemValuation> items;
    items.reserve(rows.size());
    for (Row& row : rows) {
        ItemValuation item = std::move(row.item);
        const double oq = row.oq, orate = row.orate, oval = row.oval;
        const Sums& period = row.period;
        const std::vector<Sums>& range_sums = row.ranges;
        auto sums_of = [&](int index) -> Sums {
            if (index == Ranges::kNone) return {};
            if (index == Ranges::kPeriod) return period;
            return range_sums[static_cast<size_t>(index)];
        };
        const double stored_value = opening_stock_value(oq, orate, oval);
        auto on_hand = [&](const ItemPlan& p) -> std::pair<double, Money> {
            if (!p.plan.before_anchor) {
                if (p.plan.forward == Ranges::kNone) return {oq, Money::from_rupees(stored_value)};
                const Sums s = sums_of(p.plan.forward);
                const double qty = std::max(oq + s.qi - s.qo, 0.0);
                const double rate = weighted_average_rate(oq, orate, oval, s.qi, s.ai.rupees());
                return {qty, Money::from_rupees(qty * rate)};
            }
            // Before the current year the receipts' costs are gone into the
            // stored opening; the opening's own rate stands for them.
            const Sums s = sums_of(p.plan.back);
            const double qty = std::max(oq - (s.qi - s.qo), 0.0);
            const double rate = oq > 0 ? stored_value / oq : orate;
            return {qty, Money::from_rupees(qty * rate)};
        };
        auto [open_qty, open_value] = on_hand(at_start);
        auto [close_qty, close_value] = on_hand(at_end);
        item.opening_qty = open_qty;
        item.opening_value = open_value;
        item.closing_qty = close_qty;
        item.closing_value = close_value;
        item.year_opening_value = on_hand(at_year).second;
        item.inward_qty = period.qi;
        item.outward_qty = period.qo;
        items.push_back(std::move(item));
    }
    return items;
}

// Builds the JSON array that json_each unpacks in the queries below, so one bound parameter
// carries any number of ids. Ids 4 and 7 give "[4,7]"; no ids give "[]", which matches no group
// and makes the totals 0.
std::string id_list(const std::vector<int64_t>& ids) {
    std::string out = "[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(ids[i]);
    }
    out += ']';
    return out;
}

}  // namespace zelvora::reports_detail
