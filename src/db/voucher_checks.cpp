// The rules every voucher meets before it is written, whichever path writes
// it (the API and the page, the Tally imports, the port 9000 listener, the
// folder scan): a real date, a number and type, legs above zero on both
// sides within what the books hold, a balance decided in whole paise, and
// masters of the voucher's own company only.
#include <string>
#include <vector>

#include "db/internal.h"
#include "db/record_checks.h"
#include "db/sqlite.h"
#include "models/group_role.h"
#include "models/money.h"

namespace zelvora::db_detail {

namespace {

using sqlite::RowReader;
using sqlite::Statement;

// The allowance for a voucher that does not balance to the paisa.
constexpr Money kAllowance = Money::from_paise(5);
constexpr const char* kRoundOffLedger = "Round Off";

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
#define ZELVORA_OWNER_SQL(table) \
    "SELECT name FROM " table " WHERE id IN (SELECT value FROM json_each(?1)) AND company_id IS NOT ?2 LIMIT 1"

Status check_owner(sqlite3* db, const char* sql, const char* what, const std::vector<int64_t>& ids,
                   int64_t company_id) {
    if (ids.empty()) return {};
    auto st = sqlite::cached(db, sql);
    if (!st.ok()) return st.take_error();
    (*st)->bind_all(ids_json(ids), company_id);
    auto name = sqlite::query_optional<std::string>(**st, [](RowReader& r) {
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
    auto group = group_with_role(db, company_id, GroupRole::IndirectExpenses);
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

Status check_voucher_record(const Voucher& v, bool alteration) {
    if (alteration && !v.id) return fail("Voucher ID is required for alteration");
    if (auto s = check_name("voucher_type", v.voucher_type); !s.ok()) return s;
    if (auto s = check_name("voucher_number", v.voucher_number); !s.ok()) return s;
    if (auto d = check_date("date", v.date); !d.ok()) return d.take_error();
    if (v.entries.empty()) return fail("Voucher must contain at least one entry");
    if (v.entries.size() > kMaxVoucherLines || v.inventory.size() > kMaxVoucherLines)
        return fail("A voucher holds at most " + std::to_string(kMaxVoucherLines) + " entries and " +
                    std::to_string(kMaxVoucherLines) + " item lines");

    // Each leg on its own first, so the error names the line; the sums of
    // legs that each lie within the books' limit cannot overflow while
    // every partial sum is held to the same limit.
    Money debit, credit;
    bool any_debit = false, any_credit = false;
    for (std::size_t i = 0; i < v.entries.size(); ++i) {
        const auto& e = v.entries[i];
        const std::string field = "entries[" + std::to_string(i) + "]";
        auto amount = check_amount(field + ".amount", e.amount);
        if (!amount.ok()) return amount.take_error();
        if (*amount <= Money::zero()) return fail(field + ".amount must be above zero");
        if (auto s = check_optional_date(field + ".bank_date", e.bank_date); !s.ok()) return s;
        Money& side = e.is_debit ? debit : credit;
        (e.is_debit ? any_debit : any_credit) = true;
        side += *amount;
        if (side.paise() > Money::kMaxPaise)
            return fail(std::string("The voucher's total ") + (e.is_debit ? "debit" : "credit") +
                        " is beyond what the books hold (at most 10000000000000.00)");
    }
    if (!any_debit || !any_credit) return fail("entries: a voucher needs at least one debit and one credit entry");
    // Decided in whole paise, as the lines are stored: a difference of
    // exactly 0.05 passes whatever the binary error of the two sums.
    if ((debit - credit).abs() > kAllowance)
        return fail("Double-entry imbalance! Total Debit: " + debit.to_string() + ", Total Credit: " +
                    credit.to_string() + ", Diff: " + (debit - credit).abs().to_string());

    for (std::size_t i = 0; i < v.inventory.size(); ++i) {
        const auto& line = v.inventory[i];
        const std::string field = "inventory[" + std::to_string(i) + "]";
        if (auto s = check_figure(field + ".quantity", line.quantity); !s.ok()) return s;
        if (auto m = check_amount(field + ".rate", line.rate); !m.ok()) return m.take_error();
        if (auto m = check_amount(field + ".amount", line.amount); !m.ok()) return m.take_error();
        if (auto s = check_figure(field + ".discount_pct", line.discount_pct); !s.ok()) return s;
        if (line.gst_rate)
            if (auto s = check_figure(field + ".gst_rate", *line.gst_rate); !s.ok()) return s;
        // Batch dates are the batch's own text (an expiry is written "MM/YY"),
        // not days of the books.
    }
    if (auto m = check_amount("total_amount", v.total_amount); !m.ok()) return m.take_error();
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
    if (auto s = check_owner(db, ZELVORA_OWNER_SQL("ledgers"), "Ledger", ledgers, company_id); !s.ok()) return s.take_error();
    if (auto s = check_owner(db, ZELVORA_OWNER_SQL("stock_items"), "Stock item", items, company_id); !s.ok()) return s.take_error();
    if (auto s = check_owner(db, ZELVORA_OWNER_SQL("godowns"), "Godown", godowns, company_id); !s.ok()) return s.take_error();
    if (auto s = check_owner(db, ZELVORA_OWNER_SQL("cost_centres"), "Cost centre", centres, company_id); !s.ok())
        return s.take_error();

    // Lines are kept in whole paise, so that every sum of the books is exact.
    Voucher out = v;
    Money difference;  // debit minus credit
    for (auto& e : out.entries) {
        const Money m = Money::from_rupees(e.amount);
        e.amount = m.rupees();
        difference += e.is_debit ? m : -m;
    }
    out.total_amount = Money::from_rupees(out.total_amount).rupees();
    if (difference.is_zero()) return out;
    auto ledger = round_off_ledger(db, company_id);
    if (!ledger.ok()) return ledger.take_error();
    VoucherEntry round_off;
    round_off.ledger_id = *ledger;
    round_off.amount = difference.abs().rupees();
    round_off.is_debit = difference.is_negative();
    out.entries.push_back(std::move(round_off));
    return out;
}

}  // namespace zelvora::db_detail
