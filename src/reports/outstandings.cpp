// Open bills of the parties after settlement, and their ageing.
//
// Only a party (a ledger whose role is Sundry Debtors or Sundry Creditors,
// at any depth) has bills. Each party's lines are settled within the party:
// a line "Agst Ref" a bill number settles that bill first; every other
// amount on the opposite side settles the party's oldest open lines. What
// is left stands on one side only, the side of the party's balance, and
// adds up to that balance: bills with their numbers, and one "On Account"
// line for what no bill holds (an opening balance, an advance, a payment on
// account).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "db/sqlite.h"
#include "models/voucher_kinds.h"
#include "reports/statements.h"

namespace zelvora::reports_detail {

namespace {

constexpr const char* kOnAccount = "On Account";
constexpr std::array<const char*, 2> kBillType{{"Receivable", "Payable"}};

std::string_view trim(std::string_view s) {
    const char* ws = " \t\n\v\f\r";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Invoices are bills; notes, payments, receipts and journals settle them,
// and what they leave over stands on account.
bool is_bill_type(std::string_view type) { return type == "Sales" || type == "Purchase"; }

// One line of a party: a bill (with its number), or an amount on account.
struct Line {
    int64_t voucher_id = 0;  // 0 for the opening balance
    int64_t entry_id = 0;    // 0 for the opening balance
    bool leftover = false;   // what an Agst Ref line left over after its bill
    std::string number;
    std::string date;
    bool debit = true;
    bool bill = false;
    Money left;
};

struct PartyLines {
    int64_t id = 0;
    std::string name;
    std::string group;
    std::vector<Line> lines;
    // Agst Ref amounts: (debit side, reference) -> amount
    std::vector<std::pair<Line, std::string>> against;
};

// Settles `a` against `b` as far as both go.
void settle(Money& a, Money& b) {
    const Money applied = std::min(a, b);
    a -= applied;
    b -= applied;
}

// Oldest first: by date, then voucher; within a voucher the lines as they
// were entered, what Agst Ref lines left over after the others. The key is
// unique, so the order does not depend on the order the rows were read in.
bool older(const Line& a, const Line& b) {
    if (a.date != b.date) return a.date < b.date;
    if (a.voucher_id != b.voucher_id) return a.voucher_id < b.voucher_id;
    if (a.leftover != b.leftover) return b.leftover;
    return a.entry_id < b.entry_id;
}

void settle_party(PartyLines& p) {
    if (!std::is_sorted(p.lines.begin(), p.lines.end(), older)) std::sort(p.lines.begin(), p.lines.end(), older);
    // Against a named bill first, in the order the lines were entered: the
    // oldest open bill of that number on the other side. What the bill does
    // not take stays as an amount of its own.
    std::sort(p.against.begin(), p.against.end(),
              [](const auto& a, const auto& b) { return a.first.entry_id < b.first.entry_id; });
    const size_t bills = p.lines.size();
    for (auto& [line, ref] : p.against) {
        // What earlier Agst Ref lines left over can be named by a later one.
        for (size_t i = 0; i < p.lines.size() && !line.left.is_zero(); ++i) {
            Line& l = p.lines[i];
            if (l.debit == line.debit || l.left.is_zero() || l.number != ref) continue;
            settle(line.left, l.left);
        }
        if (!line.left.is_zero()) {
            line.leftover = true;
            p.lines.push_back(std::move(line));
        }
    }
    if (p.lines.size() > bills) {
        const auto tail = p.lines.begin() + static_cast<std::ptrdiff_t>(bills);
        std::sort(tail, p.lines.end(), older);
        std::inplace_merge(p.lines.begin(), tail, p.lines.end(), older);
    }
    // Then the oldest open lines of each side against each other.
    size_t debit = 0, credit = 0;
    auto next_open = [&p](size_t& at, bool side) {
        while (at < p.lines.size() && (p.lines[at].debit != side || p.lines[at].left.is_zero())) ++at;
        return at < p.lines.size();
    };
    while (next_open(debit, true) && next_open(credit, false)) settle(p.lines[debit].left, p.lines[credit].left);
}

}  // namespace

Result<OutstandingReport> outstandings(sqlite3* db, int64_t company_id, const ReportPeriod& period) {
    auto dates = resolve_dates(db, company_id, period);
    if (!dates) return dates.take_error();
    return outstandings(db, company_id, *dates);
}

Result<OutstandingReport> outstandings(sqlite3* db, int64_t company_id, const BookDates& dates) {
    auto roles = read_group_roles(db, company_id);
    if (!roles) return roles.take_error();

    std::vector<PartyLines> parties;
    std::unordered_map<int64_t, size_t> index;
    {
        auto q = sqlite::Statement::prepare(db,
            "SELECT l.id, l.name, l.group_id, COALESCE(g.name, ''), "
            "CASE WHEN l.is_debit = 1 THEN l.opening_balance ELSE -l.opening_balance END "
            "FROM ledgers l LEFT JOIN account_groups g ON g.id = l.group_id WHERE l.company_id = ?1 ORDER BY l.id");
        if (!q) return q.take_error();
        q->bind_all(company_id);
        for (;;) {
            auto more = q->step();
            if (!more) return more.take_error();
            if (!*more) break;
            PartyLines p;
            int64_t group_id = 0;
            std::optional<double> opening;
            sqlite::RowReader r(*q);
            r >> p.id >> p.name >> group_id >> p.group >> opening;
            if (!r.ok()) continue;
            if (!is_party_role(roles->role_of(group_id, p.group))) continue;
            const Money o = Money::from_rupees(opening.value_or(0.0));
            if (!o.is_zero()) {
                Line line;
                line.date = dates.anchor().plus_days(-1).iso();
                line.debit = !o.is_negative();
                line.left = o.abs();
                p.lines.push_back(std::move(line));
            }
            index.emplace(p.id, parties.size());
            parties.push_back(std::move(p));
        }
    }

    if (dates.has_year && !parties.empty()) {
        // One pass over the vouchers in the order they are stored (a
        // sequential read beats a seek per voucher from the date index),
        // keeping the year's up to the report's day, and of their entries
        // only the parties' (the ids are our own integers). The unary plus
        // keeps the ledger list a filter on each voucher's entries rather
        // than one index seek per party.
        std::string sql =
            "SELECT e.ledger_id, e.id, e.is_debit, e.amount, e.bill_ref_type, e.bill_ref_no, v.id, "
            "v.voucher_type, v.voucher_number, v.date "
            "FROM vouchers v NOT INDEXED CROSS JOIN voucher_entries e ON e.voucher_id = v.id "
            "WHERE v.company_id = ?1 AND v.date BETWEEN ?2 AND ?3 AND +e.ledger_id IN (";
        for (size_t i = 0; i < parties.size(); ++i) {
            if (i) sql += ',';
            sql += std::to_string(parties[i].id);
        }
        sql += ')';
        auto q = sqlite::Statement::prepare(db, sql);
        if (!q) return q.take_error();
        q->bind_all(company_id, dates.anchor().iso(), dates.to.iso());
        std::optional<std::string> ref_type, ref_no;
        std::string type;
        for (;;) {
            auto more = q->step();
            if (!more) return more.take_error();
            if (!*more) break;
            int64_t ledger = 0;
            sqlite::RowReader head(*q);
            head >> ledger;
            if (!head.ok()) continue;
            auto at = index.find(ledger);
            if (at == index.end()) continue;
            PartyLines& p = parties[at->second];
            int64_t is_debit = 0;
            Money amount;
            Line line;
            sqlite::RowReader r(*q, 1);
            r >> line.entry_id >> is_debit >> amount >> ref_type >> ref_no >> line.voucher_id >> type >> line.number >>
                line.date;
            if (!r.ok() || amount.is_zero() || !is_accounting_voucher_type(type)) continue;
            line.debit = is_debit == 1;
            line.left = amount.abs();
            if (amount.is_negative()) line.debit = !line.debit;
            if (ref_type && *ref_type == "Agst Ref" && ref_no && !trim(*ref_no).empty()) {
                p.against.emplace_back(std::move(line), std::string(trim(*ref_no)));
                continue;
            }
            line.bill = is_bill_type(type);
            p.lines.push_back(std::move(line));
        }
    }

    OutstandingReport report;
    std::array<Money, 2> totals;
    for (auto& p : parties) {
        settle_party(p);
        Money on_account;
        std::string on_account_date;
        int side = 0;
        for (const auto& l : p.lines) {
            if (l.left.is_zero()) continue;
            side = l.debit ? 0 : 1;
            totals[side] += l.left;
            if (l.bill) {
                auto& list = side == 0 ? report.receivables : report.payables;
                list.push_back(OutstandingBill{l.voucher_id, p.name, p.group, l.number, l.date, l.left.rupees(),
                                               kBillType[side]});
            } else {
                on_account += l.left;
                if (l.date > on_account_date) on_account_date = l.date;
            }
        }
        if (!on_account.is_zero()) {
            auto& list = side == 0 ? report.receivables : report.payables;
            list.push_back(OutstandingBill{0, p.name, p.group, kOnAccount, on_account_date, on_account.rupees(),
                                           kBillType[side]});
        }
    }
    // Newest first; bills of one day as they were listed. The bills are
    // moved once, in the sorted order, rather than at every step of a sort.
    std::vector<uint32_t> order;
    for (auto* list : {&report.receivables, &report.payables}) {
        order.resize(list->size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [list](uint32_t a, uint32_t b) { return (*list)[a].date > (*list)[b].date; });
        std::vector<OutstandingBill> sorted;
        sorted.reserve(list->size());
        for (uint32_t i : order) sorted.push_back(std::move((*list)[i]));
        *list = std::move(sorted);
    }
    report.total_receivable = totals[0].rupees();
    report.total_payable = totals[1].rupees();
    return report;
}

AgeingAnalysisReport ageing_of(const OutstandingReport& report, Date as_of) {
    AgeingAnalysisReport out;
    std::array<std::array<Money, 4>, 2> sums{};
    static const char* labels[4] = {"0-30 Days", "31-60 Days", "61-90 Days", ">90 Days"};
    for (int side = 0; side < 2; ++side) {
        const auto& list = side == 0 ? report.receivables : report.payables;
        for (const auto& bill : list) {
            int64_t age = 0;
            if (auto d = Date::parse_iso(bill.date)) age = std::max<int64_t>(d->days_until(as_of), 0);
            const int bucket = age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : 3;
            sums[side][bucket] += Money::from_rupees(bill.amount);
            out.bill_details.push_back(AgeingBillDetail{bill.voucher_number, bill.party_name, bill.date,
                                                        kBillType[side], bill.amount, age, labels[bucket]});
        }
    }
    for (int side = 0; side < 2; ++side) {
        auto& bucket = side == 0 ? out.receivables_ageing : out.payables_ageing;
        const auto& s = sums[side];
        bucket.days_0_30 = s[0].rupees();
        bucket.days_31_60 = s[1].rupees();
        bucket.days_61_90 = s[2].rupees();
        bucket.days_over_90 = s[3].rupees();
        bucket.total = (s[0] + s[1] + s[2] + s[3]).rupees();
    }
    return out;
}

}  // namespace zelvora::reports_detail
