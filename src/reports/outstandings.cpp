// Open bills after settlement, and their ageing.
#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "db/sqlite.h"
#include "reports/statements.h"

namespace zelvora::reports_detail {

namespace {

// A bill whose remainder is half a paisa or less is settled; the small
// margin keeps a remainder that is half a paisa only up to floating-point
// error (1000 - 999.995) from counting as open.
constexpr double kOpenAbove = 0.005 + 1e-9;

struct Side {
    const char* bill_type;
    const char* default_group;
};
constexpr std::array<Side, 2> kSides{{{"Receivable", "Sundry Debtors"}, {"Payable", "Sundry Creditors"}}};

struct BillRow {
    int64_t id = 0;
    std::optional<int64_t> party_id;
    std::string voucher_number;
    std::string date;
    double amount = 0.0;
};

// Lets the pools be searched by a reference still in the row, not copied.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Pools {
    std::unordered_map<std::string, double, TextHash, std::equal_to<>> by_reference;
    std::unordered_map<int64_t, double> by_party;
};

std::string_view trim(std::string_view s) {
    const char* ws = " \t\n\v\f\r";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

constexpr const char* kOnAccount = "On Account";

// A ledger that the outstandings account for: one under the debtors or the
// creditors at any depth, or the party of a bill unless it is a cash or bank
// ledger.
struct Party {
    int64_t id = 0;
    std::string name;
    std::optional<std::string> group;
    double balance = 0.0;  // debit-positive: opening, then the year's entries
    std::string latest;    // date of its newest entry, for its on-account line
};

// The parties, found by ledger id once for every line of the settlement
// pass: a plain array for the ids a book has (they are handed out one after
// another), a hash map only for ids far beyond the number of parties.
struct Parties {
    std::vector<Party> list;
    std::vector<int32_t> dense;  // ledger id -> place in `list`, -1 for none
    std::unordered_map<int64_t, int32_t> sparse;
    std::string year_start;

    void index() {
        int64_t top = 0;
        for (const auto& p : list) top = std::max(top, p.id);
        const int64_t limit = std::max<int64_t>(65536, 16 * static_cast<int64_t>(list.size()));
        dense.assign(static_cast<size_t>(std::min(top, limit - 1) + 1), -1);
        for (size_t i = 0; i < list.size(); ++i) {
            const int64_t id = list[i].id;
            if (id >= 0 && id < static_cast<int64_t>(dense.size())) dense[static_cast<size_t>(id)] = static_cast<int32_t>(i);
            else sparse.emplace(id, static_cast<int32_t>(i));
        }
    }
    Party* find(int64_t id) {
        if (id >= 0 && id < static_cast<int64_t>(dense.size())) {
            const int32_t at = dense[static_cast<size_t>(id)];
            return at < 0 ? nullptr : &list[static_cast<size_t>(at)];
        }
        if (sparse.empty()) return nullptr;
        auto it = sparse.find(id);
        return it == sparse.end() ? nullptr : &list[static_cast<size_t>(it->second)];
    }
};

// `bill_parties`: the party ledgers of the bills.
Result<Parties> read_parties(sqlite3* db, int64_t company_id, const std::unordered_set<int64_t>& bill_parties) {
    Parties parties;
    std::string& year_start = parties.year_start;
    {
        auto fy = sqlite::Statement::prepare(db, "SELECT financial_year_from FROM companies WHERE id = ?1");
        if (!fy) return fy.take_error();
        fy->bind_all(company_id);
        auto row = sqlite::query_optional<std::optional<std::string>>(*fy, [](sqlite::RowReader& r) {
            std::optional<std::string> v;
            r >> v;
            return v;
        });
        if (!row) return row.take_error();
        if (*row && **row) year_start = ***row;
    }
    // Kind 1: under the debtors or creditors; 2: under cash or bank; none:
    // elsewhere. Every ledger of the company is read in its stored order
    // (through the company's name index every row would be fetched on its
    // own) and the bills' parties are picked here, which costs less than
    // having the database test each ledger against a list of them.
    auto q = sqlite::Statement::prepare(db,
        "WITH RECURSIVE tree(id, kind) AS ("
        "  SELECT id, CASE WHEN name IN ('Sundry Debtors', 'Sundry Creditors') THEN 1 ELSE 2 END "
        "  FROM account_groups WHERE company_id = ?1 "
        "  AND name IN ('Sundry Debtors', 'Sundry Creditors', 'Cash-in-Hand', 'Bank Accounts') "
        "  UNION SELECT g.id, t.kind FROM account_groups g JOIN tree t ON g.parent_id = t.id "
        "  WHERE g.company_id = ?1) "
        "SELECT l.id, t.kind, l.name, g.name, "
        "CASE WHEN l.is_debit = 1 THEN l.opening_balance ELSE -l.opening_balance END "
        "FROM ledgers l NOT INDEXED LEFT JOIN account_groups g ON g.id = l.group_id "
        "LEFT JOIN (SELECT id, MIN(kind) AS kind FROM tree GROUP BY id) t ON t.id = l.group_id "
        "WHERE l.company_id = ?1");
    if (!q) return q.take_error();
    q->bind_all(company_id);
    for (;;) {
        auto more = q->step();
        if (!more) return more.take_error();
        if (!*more) break;
        int64_t id = 0;
        std::optional<int64_t> kind;
        sqlite::RowReader head(*q);
        head >> id >> kind;
        if (!head.ok()) continue;
        const bool party = kind == 1 || (kind != 2 && bill_parties.count(id) != 0);
        if (!party) continue;
        Party p;
        p.id = id;
        std::optional<double> opening;
        sqlite::RowReader r(*q, 2);
        r >> p.name >> p.group >> opening;
        if (!r.ok()) continue;
        p.balance = opening.value_or(0.0);
        parties.list.push_back(std::move(p));
    }
    parties.index();
    return parties;
}

void draw(double& remaining, double& pool) {
    if (remaining <= 0 || pool <= 0) return;
    double applied = std::min(remaining, pool);
    pool -= applied;
    remaining -= applied;
}

}  // namespace

Result<OutstandingReport> outstandings(sqlite3* db, int64_t company_id) {
    // Bills of both sides in one statement: side 0 receivable, 1 payable.
    // Party and group names are read afterwards for the open bills only. A
    // plain pass over the vouchers and one sort of the bills here costs less
    // than walking the date index and fetching each row from it, or than
    // the database's own sort, which copies every row it orders.
    auto bq = sqlite::Statement::prepare(db,
        "SELECT v.voucher_type IN ('Purchase', 'Credit Note'), v.id, v.party_ledger_id, "
        "v.voucher_number, v.date, v.total_amount FROM vouchers v NOT INDEXED WHERE v.company_id = ?1 "
        "AND v.voucher_type IN ('Sales', 'Debit Note', 'Purchase', 'Credit Note')");
    if (!bq) return bq.take_error();
    bq->bind_all(company_id);
    std::array<std::vector<BillRow>, 2> bills;
    for (;;) {
        auto more = bq->step();
        if (!more) return more.take_error();
        if (!*more) break;
        int64_t payable = 0;
        BillRow b;
        sqlite::RowReader r(*bq);
        r >> payable >> b.id >> b.party_id >> b.voucher_number >> b.date >> b.amount;
        if (!r.ok()) continue;  // a row whose values cannot be read is no bill
        bills[payable != 0 ? 1 : 0].push_back(std::move(b));
    }
    // Oldest first, by date and then voucher id. The dates are text (a row
    // whose date is not was left out above), compared byte by byte as the
    // database compares them.
    for (auto& side : bills)
        std::sort(side.begin(), side.end(), [](const BillRow& a, const BillRow& b) {
            if (int c = a.date.compare(b.date); c != 0) return c < 0;
            return a.id < b.id;
        });

    std::unordered_set<int64_t> bill_parties;
    for (const auto& side : bills)
        for (const auto& b : side)
            if (b.party_id) bill_parties.insert(*b.party_id);
    auto parties = read_parties(db, company_id, bill_parties);
    if (!parties) return parties.take_error();
    const std::string_view year_start = parties->year_start;

    // Settlements: credits of every voucher but sales settle receivables,
    // debits of every voucher but purchases settle payables. An "Agst Ref"
    // with a number goes to its reference, everything else to the ledger.
    // Rows that cannot be read as ledger, amount, reference type and number
    // are left out. The same pass sums each party's lines of the financial
    // year, whatever their side or voucher, for its closing balance.
    //
    // One sequential pass over every entry of the company, summed into hash
    // maps here: cheaper than having the database sort them into groups, and
    // the rows are sorted into settlements and party lines here too, by
    // plain comparisons that cost less than the database's tests of the
    // voucher type and of the party list for every row.
    auto sq = sqlite::Statement::prepare(db,
        "SELECT e.is_debit, e.ledger_id, e.amount, e.bill_ref_type, e.bill_ref_no, v.voucher_type, v.date "
        "FROM voucher_entries e NOT INDEXED CROSS JOIN vouchers v ON v.id = e.voucher_id "
        "WHERE v.company_id = ?1");
    if (!sq) return sq.take_error();
    sq->bind_all(company_id);
    sqlite3_stmt* const row = sq->handle();
    // Texts are looked at in place; only a reference seen for the first
    // time is copied.
    auto text_at = [row](int col) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
        return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(row, col))) : std::string_view();
    };
    std::array<Pools, 2> pools;
    for (;;) {
        auto more = sq->step();
        if (!more) return more.take_error();
        if (!*more) break;
        // Side and ledger must be whole numbers, the amount a number; a row
        // that is neither a settlement nor a party's line is passed over
        // before its amount is looked at.
        if (sqlite3_column_type(row, 0) != SQLITE_INTEGER || sqlite3_column_type(row, 1) != SQLITE_INTEGER) continue;
        const int64_t is_debit = sqlite3_column_int64(row, 0), ledger = sqlite3_column_int64(row, 1);
        // Credits settle unless the voucher is a sale, debits unless it is a
        // purchase; a side other than 0 or 1, or no voucher type, settles
        // nothing. A type that is not text is neither a sale nor a purchase,
        // as the database compares it.
        bool settles = false;
        if (is_debit == 0 || is_debit == 1) {
            const int type_kind = sqlite3_column_type(row, 5);
            if (type_kind != SQLITE_NULL) {
                const std::string_view type = type_kind == SQLITE_TEXT ? text_at(5) : std::string_view();
                settles = type != (is_debit == 0 ? std::string_view("Sales") : std::string_view("Purchase"));
            }
        }
        Party* party = parties->find(ledger);
        if (!party && !settles) continue;
        const int amount_kind = sqlite3_column_type(row, 2);
        if (amount_kind != SQLITE_INTEGER && amount_kind != SQLITE_FLOAT) continue;
        const double amount = sqlite3_column_double(row, 2);
        // A party's balance counts every line, as the trial balance does,
        // also one whose reference cannot be read. A date that is not text
        // counts for neither its year nor its newest date.
        if (party && sqlite3_column_type(row, 6) == SQLITE_TEXT) {
            const std::string_view date = text_at(6);
            // No company row lets no voucher into the year, as the trial
            // balance counts it.
            if (!year_start.empty() && date >= year_start) party->balance += is_debit == 1 ? amount : -amount;
            if (date > std::string_view(party->latest)) party->latest.assign(date);
        }
        if (!settles) continue;
        // No reference type, or a number that is not text: left out. Only a
        // text reference type can be "Agst Ref".
        const int ref_kind = sqlite3_column_type(row, 3), ref_type = sqlite3_column_type(row, 4);
        if (ref_kind == SQLITE_NULL || (ref_type != SQLITE_NULL && ref_type != SQLITE_TEXT)) continue;
        const bool agst_ref = ref_kind == SQLITE_TEXT && text_at(3) == "Agst Ref";
        Pools& pool = pools[is_debit == 1 ? 1 : 0];
        if (agst_ref && ref_type == SQLITE_TEXT) {
            const std::string_view ref = trim(text_at(4));
            if (auto it = pool.by_reference.find(ref); it != pool.by_reference.end()) it->second += amount;
            else pool.by_reference.emplace(std::string(ref), amount);
        } else {
            pool.by_party[ledger] += amount;
        }
    }

    OutstandingReport report;
    struct Names {
        std::string party;
        std::optional<std::string> group;
    };
    std::unordered_map<int64_t, std::optional<Names>> named;  // party ledgers of open bills
    std::array<std::vector<std::optional<int64_t>>, 2> party_of;
    for (int side = 0; side < 2; ++side) {
        auto& list = side == 0 ? report.receivables : report.payables;
        int64_t total_paise = 0;
        // Oldest bill first, so pools settle the oldest bills first and what
        // a bill does not use stays for later ones.
        for (const auto& b : bills[side]) {
            double remaining = b.amount;
            if (auto it = pools[side].by_reference.find(b.voucher_number);
                it != pools[side].by_reference.end())
                draw(remaining, it->second);
            if (remaining > kOpenAbove && b.party_id) {
                if (auto it = pools[side].by_party.find(*b.party_id); it != pools[side].by_party.end())
                    draw(remaining, it->second);
            }
            if (remaining > kOpenAbove) {
                OutstandingBill bill{b.id, "", "", b.voucher_number, b.date, money(remaining),
                                     kSides[side].bill_type};
                if (b.party_id) named[*b.party_id];
                total_paise += to_paise(bill.amount);
                list.push_back(std::move(bill));
                party_of[side].push_back(b.party_id);
            }
        }
        (side == 0 ? report.total_receivable : report.total_payable) =
            static_cast<double>(total_paise) / 100.0;
    }

    // Each party's open bills, receivable less payable, must come to its
    // closing balance; what they leave over is on account, on the side it
    // falls: an advance, an opening balance, a note or a payment that no bill
    // took up.
    std::unordered_map<int64_t, int64_t> open_paise;
    for (int side = 0; side < 2; ++side) {
        const auto& list = side == 0 ? report.receivables : report.payables;
        for (size_t i = 0; i < list.size(); ++i)
            if (party_of[side][i]) open_paise[*party_of[side][i]] += (side == 0 ? 1 : -1) * to_paise(list[i].amount);
    }
    std::vector<std::pair<const Party*, int64_t>> on_account;  // party, debit-positive paise
    for (const auto& party : parties->list) {
        auto open = open_paise.find(party.id);
        const int64_t left = to_paise(money(party.balance)) - (open == open_paise.end() ? 0 : open->second);
        if (left != 0) on_account.emplace_back(&party, left);
    }
    if (!on_account.empty()) {
        std::sort(on_account.begin(), on_account.end(),
                  [](const auto& a, const auto& b) { return a.first->id < b.first->id; });
        for (const auto& [at, paise] : on_account) {
            const Party& party = *at;
            const int side = paise > 0 ? 0 : 1;
            auto& list = side == 0 ? report.receivables : report.payables;
            const std::string& date = party.latest.empty() ? parties->year_start : party.latest;
            list.push_back(OutstandingBill{0, party.name, party.group.value_or(kSides[side].default_group),
                                           kOnAccount, date, static_cast<double>(paise > 0 ? paise : -paise) / 100.0,
                                           kSides[side].bill_type});
            party_of[side].push_back(std::nullopt);  // named already
            (side == 0 ? report.total_receivable : report.total_payable) +=
                static_cast<double>(paise > 0 ? paise : -paise) / 100.0;
        }
        report.total_receivable = money(report.total_receivable);
        report.total_payable = money(report.total_payable);
    }

    // Names of the open bills' parties: "Party" when the voucher has none
    // or its ledger row is missing, the side's default group when the
    // ledger has no group. A party's names were read with it, from the same
    // ledger row; only the other ledgers (a cash or bank ledger, another
    // company's) are read here.
    std::vector<int64_t> ids;
    for (auto& [id, names] : named) {
        if (const Party* party = parties->find(id)) names = Names{party->name, party->group};
        else ids.push_back(id);
    }
    if (!ids.empty()) {
        auto nq = sqlite::Statement::prepare(db,
            "SELECT l.id, l.name, g.name FROM ledgers l LEFT JOIN account_groups g ON g.id = l.group_id "
            "WHERE l.id IN (SELECT value FROM json_each(?1))");
        if (!nq) return nq.take_error();
        nq->bind_all(id_list(ids));
        for (;;) {
            auto more = nq->step();
            if (!more) return more.take_error();
            if (!*more) break;
            int64_t id = 0;
            Names n;
            sqlite::RowReader r(*nq);
            r >> id >> n.party >> n.group;
            if (r.ok()) named[id] = std::move(n);
        }
    }
    for (int side = 0; side < 2; ++side) {
        auto& list = side == 0 ? report.receivables : report.payables;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].voucher_number == kOnAccount && list[i].id == 0) continue;  // named from the party
            const std::optional<Names>* n = nullptr;
            if (party_of[side][i]) n = &named[*party_of[side][i]];
            list[i].party_name = n && *n ? (*n)->party : "Party";
            list[i].group_name = n && *n && (*n)->group ? *(*n)->group : kSides[side].default_group;
        }
        // Newest first, ties in the order above: the places are sorted and
        // each bill then moved once, which costs less than moving the bills
        // about while sorting.
        std::vector<uint32_t> order(list.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
        std::stable_sort(order.begin(), order.end(),
                         [&list](uint32_t a, uint32_t b) { return list[a].date > list[b].date; });
        std::vector<OutstandingBill> sorted;
        sorted.reserve(list.size());
        for (uint32_t i : order) sorted.push_back(std::move(list[i]));
        list = std::move(sorted);
    }
    return report;
}

std::optional<int64_t> day_number(const std::string& date) {
    std::array<int64_t, 3> parts{};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t end = date.find('-', start);
        bool last = i == 2;
        if (last ? end != std::string::npos : end == std::string::npos) return std::nullopt;
        std::string_view piece(date.data() + start, (last ? date.size() : end) - start);
        if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
        if (piece.empty()) return std::nullopt;
        // Pieces never hold a '-' (the text was split at them), so this
        // reads digits only.
        auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), parts[i]);
        if (ec != std::errc() || p != piece.data() + piece.size()) return std::nullopt;
        start = end + 1;
    }
    int64_t y = 0, m = 0, total = 0;
    if (__builtin_mul_overflow(parts[0], int64_t{365}, &y) ||
        __builtin_mul_overflow(parts[1], int64_t{30}, &m) || __builtin_add_overflow(y, m, &total) ||
        __builtin_add_overflow(total, parts[2], &total))
        return std::nullopt;
    return total;
}

AgeingAnalysisReport ageing_of(const OutstandingReport& report) {
    // Ages are measured against a fixed reference day, not today.
    const int64_t reference = *day_number("2026-10-14");
    AgeingAnalysisReport out;
    struct Paise {
        int64_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    };
    std::array<Paise, 2> sums;
    for (int side = 0; side < 2; ++side) {
        const auto& list = side == 0 ? report.receivables : report.payables;
        for (const auto& bill : list) {
            int64_t age = 0;
            if (auto d = day_number(bill.date)) {
                int64_t diff = 0;
                if (!__builtin_sub_overflow(reference, *d, &diff) && diff > 0) age = diff;
            }
            const char* label;
            int64_t paise = to_paise(bill.amount);
            if (age <= 30) {
                label = "0-30 Days";
                sums[side].b0 += paise;
            } else if (age <= 60) {
                label = "31-60 Days";
                sums[side].b1 += paise;
            } else if (age <= 90) {
                label = "61-90 Days";
                sums[side].b2 += paise;
            } else {
                label = ">90 Days";
                sums[side].b3 += paise;
            }
            out.bill_details.push_back(AgeingBillDetail{bill.voucher_number, bill.party_name, bill.date,
                                                        side == 0 ? "Receivable" : "Payable", bill.amount,
                                                        age, label});
        }
    }
    // The amounts are whole paise already; summing them as paise keeps the
    // bucket sums exact.
    for (int side = 0; side < 2; ++side) {
        auto& bucket = side == 0 ? out.receivables_ageing : out.payables_ageing;
        const auto& s = sums[side];
        bucket.days_0_30 = static_cast<double>(s.b0) / 100.0;
        bucket.days_31_60 = static_cast<double>(s.b1) / 100.0;
        bucket.days_61_90 = static_cast<double>(s.b2) / 100.0;
        bucket.days_over_90 = static_cast<double>(s.b3) / 100.0;
        bucket.total = static_cast<double>(s.b0 + s.b1 + s.b2 + s.b3) / 100.0;
    }
    return out;
}

}  // namespace zelvora::reports_detail
