// The rules every voucher meets before it is written, whichever path writes
// it (the API, the Tally import): amounts the books can add up, a balance
// decided in whole paise, and masters of the voucher's own company only.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "db/internal.h"
#include "db/sqlite.h"
#include "models/money.h"

namespace zelvora::db_detail {

namespace {

using sqlite::RowReader;
using sqlite::Statement;

// The largest amount in rupees whose paise still add up exactly in the
// 64-bit sums of the reports, with room for thousands of such lines.
constexpr double kLargestAmount = 1e15;
// The allowance for a voucher that does not balance to the paisa.
constexpr int64_t kAllowancePaise = 5;
constexpr const char* kRoundOffLedger = "Round Off";
constexpr const char* kRoundOffGroup = "Indirect Expenses";

bool unsafe_amount(double x) { return !std::isfinite(x) || std::fabs(x) > kLargestAmount; }

int64_t paise(double x) { return std::llround(x * 100.0); }

std::string ids_json(const std::vector<int64_t>& ids) {
    std::string out = "[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(ids[i]);
    }
    return out + "]";
}

// Fails naming the first of `ids` (rows of `table`) that another company
// owns; ids that do not exist are left to the foreign keys.
Status check_owner(sqlite3* db, const char* table, const char* what, const std::vector<int64_t>& ids,
                   int64_t company_id) {
    if (ids.empty()) return {};
    const std::string sql = std::string("SELECT name FROM ") + table +
                            " WHERE id IN (SELECT value FROM json_each(?1)) AND company_id IS NOT ?2 LIMIT 1";
    auto st = Statement::prepare(db, sql.c_str());
    if (!st.ok()) return st.take_error();
    st->bind_all(ids_json(ids), company_id);
    auto name = sqlite::query_optional<std::string>(*st, [](RowReader& r) {
        std::string n;
        r >> n;
        return n;
    });
    if (!name.ok()) return name.take_error();
    if (*name)
        return fail(std::string(what) + " \"" + **name + "\" belongs to another company than the voucher");
    return {};
}

Result<int64_t> round_off_ledger(sqlite3* db, int64_t company_id) {
    auto found = find_id(db,
                         "SELECT id FROM ledgers WHERE company_id = ?1 AND LOWER(name) = LOWER(?2) "
                         "ORDER BY id LIMIT 1",
                         company_id, kRoundOffLedger);
    if (!found.ok()) return found.take_error();
    if (*found) return **found;
    auto group = find_id(db, "SELECT id FROM account_groups WHERE company_id = ?1 AND name = ?2 ORDER BY id LIMIT 1",
                         company_id, kRoundOffGroup);
    if (!group.ok()) return group.take_error();
    int64_t group_id = 0;
    if (*group) {
        group_id = **group;
    } else {
        auto fallback = fallback_group_id(db, company_id);
        if (!fallback.ok()) return fallback.take_error();
        group_id = *fallback;
    }
    auto st = Statement::prepare(db,
                                 "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit, "
                                 "registration_type) VALUES (?1, ?2, ?3, 0.0, 1, 'Regular')");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, kRoundOffLedger, group_id);
    if (auto r = st->run(); !r.ok()) return r.take_error();
    return static_cast<int64_t>(sqlite3_last_insert_rowid(db));
}

}  // namespace

std::string two_decimals(double x) {
    const int n = std::snprintf(nullptr, 0, "%.2f", x);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.2f", x);
    out.resize(static_cast<size_t>(n));
    return out;
}

Status check_voucher_record(const Voucher& v, bool alteration) {
    if (alteration && !v.id) return fail("Voucher ID is required for alteration");
    if (v.entries.empty()) return fail("Voucher must contain at least one entry");
    double debit = 0.0, credit = 0.0;
    for (const auto& e : v.entries) (e.is_debit ? debit : credit) += e.amount;
    auto imbalance = [&] {
        return fail("Double-entry imbalance! Total Debit: " + two_decimals(debit) + ", Total Credit: " +
                    two_decimals(credit) + ", Diff: " + two_decimals(std::fabs(debit - credit)));
    };
    // NaN amounts would slip past any comparison.
    if (std::isnan(debit - credit)) return imbalance();

    auto too_large = [](double x) {
        return fail("Amount " + two_decimals(x) + " is too large for the books (at most " +
                    two_decimals(kLargestAmount) + ")");
    };
    // An amount beyond the limit: a voucher that is plainly out of balance
    // still says so; a balanced one is refused for the amount.
    const bool balanced_as_doubles = std::fabs(debit - credit) <= 0.05;
    for (const auto& e : v.entries)
        if (unsafe_amount(e.amount)) return balanced_as_doubles ? too_large(e.amount) : imbalance();
    for (const auto& i : v.inventory) {
        if (unsafe_amount(i.amount)) return too_large(i.amount);
        if (unsafe_amount(i.rate)) return too_large(i.rate);
    }
    if (unsafe_amount(v.total_amount)) return too_large(v.total_amount);

    // Decided in whole paise, as the lines are stored: a difference of
    // exactly 0.05 passes whatever the binary error of the two sums.
    int64_t debit_paise = 0, credit_paise = 0;
    for (const auto& e : v.entries) (e.is_debit ? debit_paise : credit_paise) += paise(e.amount);
    if (std::llabs(debit_paise - credit_paise) > kAllowancePaise) return imbalance();
    return {};
}

Result<Voucher> voucher_for_books(sqlite3* db, const Voucher& v, int64_t company_id) {
    std::vector<int64_t> ledgers, items, godowns, centres;
    if (v.party_ledger_id) ledgers.push_back(*v.party_ledger_id);
    for (const auto& e : v.entries) {
        ledgers.push_back(e.ledger_id);
        if (e.cost_centre_id) centres.push_back(*e.cost_centre_id);
    }
    for (const auto& i : v.inventory) {
        items.push_back(i.stock_item_id);
        if (i.godown_id) godowns.push_back(*i.godown_id);
    }
    if (auto s = check_owner(db, "ledgers", "Ledger", ledgers, company_id); !s.ok()) return s.take_error();
    if (auto s = check_owner(db, "stock_items", "Stock item", items, company_id); !s.ok()) return s.take_error();
    if (auto s = check_owner(db, "godowns", "Godown", godowns, company_id); !s.ok()) return s.take_error();
    if (auto s = check_owner(db, "cost_centres", "Cost centre", centres, company_id); !s.ok())
        return s.take_error();

    // Lines are kept in whole paise, so that every sum of the books is exact.
    Voucher out = v;
    int64_t difference = 0;  // debit minus credit, in paise
    for (auto& e : out.entries) {
        const int64_t p = paise(e.amount);
        e.amount = static_cast<double>(p) / 100.0;
        difference += e.is_debit ? p : -p;
    }
    if (difference == 0) return out;
    auto ledger = round_off_ledger(db, company_id);
    if (!ledger.ok()) return ledger.take_error();
    VoucherEntry round_off;
    round_off.ledger_id = *ledger;
    round_off.amount = static_cast<double>(std::llabs(difference)) / 100.0;
    round_off.is_debit = difference < 0;
    out.entries.push_back(std::move(round_off));
    return out;
}

}  // namespace zelvora::db_detail
