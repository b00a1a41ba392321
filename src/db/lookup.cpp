// Ledger and stock-item look-up by name, for names taken from foreign data
// (Tally imports): find the company's master regardless of ASCII case, or
// create a minimal one.
#include <string>
#include <initializer_list>
#include <string_view>

#include "db/database.h"
#include "db/internal.h"
#include "db/lookup_rules.h"
#include "db/record_checks.h"
#include "db/sqlite.h"

namespace zelvora {

namespace lookup_rules {

std::string lower_for_keywords(std::string_view name) {
    // The keywords are ASCII. Under the full Unicode lower-case mapping the
    // only non-ASCII character that turns into an ASCII letter is the
    // Kelvin sign (U+212A -> 'k'); every other non-ASCII character stays
    // non-ASCII, so folding ASCII letters and that one sign finds exactly
    // the keywords that the full mapping would.
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (name.substr(i, 3) == "\xe2\x84\xaa") {
            out.push_back('k');
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

namespace {
struct Rule {
    std::initializer_list<std::string_view> keywords;
    GroupRole role;
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// True when `word` stands in `lower` as a word of its own, so that "rent"
// finds "Shop Rent" but not "Current Account".
bool has_word(const std::string& lower, std::string_view word) {
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !is_letter(lower[at - 1])) && (end == lower.size() || !is_letter(lower[end]))) return true;
    }
    return false;
}

// Words of an expense or income that decide before the bank and cash words:
// "Bank Charges" is an expense, not a bank account. Whole words only, since
// "rent" is also inside "Current".
const Rule kWordRules[] = {
    {{"discount received"}, GroupRole::IndirectIncomes},
    {{"charge", "charges", "fee", "fees", "commission", "interest paid", "freight", "discount", "rent", "salary",
      "wages"},
     GroupRole::IndirectExpenses},
};
// The rules before which the word rules are tested.
constexpr GroupRole kFirstAfterWords = GroupRole::BankAccounts;

// Tested in order, each keyword of a rule in order; the first hit decides.
const Rule kRules[] = {
    {{"sales"}, GroupRole::SalesAccounts},
    {{"purchase"}, GroupRole::PurchaseAccounts},
    {{"gst", "tax", "duty", "cess"}, GroupRole::DutiesAndTaxes},
    {{"bank"}, GroupRole::BankAccounts},
    {{"cash"}, GroupRole::CashInHand},
    {{"capital"}, GroupRole::CapitalAccount},
    {{"rent", "salary", "salaries", "power", "electric", "freight", "round off", "depreciation", "expense", "charge",
      "fee", "wages"},
     GroupRole::IndirectExpenses},
    {{"interest", "discount received", "dividend", "income"}, GroupRole::IndirectIncomes},
    {{"loan", "borrowing"}, GroupRole::LoansLiability},
    {{"machinery", "furniture", "computer", "vehicle", "equipment"}, GroupRole::FixedAssets},
};
}  // namespace

GroupRole role_for_ledger_name(std::string_view name, bool is_debit) {
    const std::string lower = lower_for_keywords(name);
    for (const auto& rule : kRules) {
        if (rule.role == kFirstAfterWords)
            for (const auto& words : kWordRules)
                for (auto word : words.keywords)
                    if (has_word(lower, word)) return words.role;
        for (auto keyword : rule.keywords)
            if (lower.find(keyword) != std::string::npos) return rule.role;
    }
    return is_debit ? GroupRole::SundryDebtors : GroupRole::SundryCreditors;
}

}  // namespace lookup_rules

Result<int64_t> Database::get_or_create_ledger_locked(int64_t company_id, const std::string& name, bool is_debit) {
    // A failed look-up falls through to the creation, whose own error (if
    // any) is then the operation's.
    auto found = db_detail::find_id(conn_, "SELECT id FROM ledgers WHERE company_id = ?1 AND LOWER(name) = LOWER(?2) "
                                    "ORDER BY name LIMIT 1",
                                    company_id, name);
    if (found.ok() && *found) return **found;

    if (auto refused = db_detail::check_name("name", name); !refused.ok()) return refused.take_error();
    const GroupRole role = lookup_rules::role_for_ledger_name(name, is_debit);
    int64_t group_id = 0;
    auto group_found = db_detail::group_with_role(conn_, company_id, role);
    if (group_found.ok() && *group_found) {
        group_id = **group_found;
    } else {
        auto fallback = db_detail::fallback_group_id(conn_, company_id);
        if (!fallback.ok()) return fallback.take_error();
        group_id = *fallback;
    }

    auto st = sqlite::Statement::prepare(conn_,
                                         "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit, "
                                         "registration_type) VALUES (?1, ?2, ?3, 0.0, ?4, 'Regular')");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, name, group_id, is_debit);
    if (auto r = st->run(); !r.ok()) return r.take_error();
    return static_cast<int64_t>(sqlite3_last_insert_rowid(conn_));
}

Result<int64_t> Database::get_or_create_stock_item_locked(int64_t company_id, const std::string& name, double rate) {
    auto found = db_detail::find_id(
        conn_, "SELECT id FROM stock_items WHERE company_id = ?1 AND LOWER(name) = LOWER(?2) "
              "ORDER BY name LIMIT 1", company_id, name);
    if (found.ok() && *found) return **found;

    if (auto refused = db_detail::check_name("name", name); !refused.ok()) return refused.take_error();
    if (auto refused = db_detail::check_amount("rate", rate); !refused.ok()) return refused.take_error();

    // The unit whose symbol sorts first byte-wise ("Box" among the default
    // units); the ORDER BY states what the unique index on (company,
    // symbol) gives anyway.
    int64_t unit_id = 0;
    auto unit = db_detail::find_id(conn_, "SELECT id FROM units WHERE company_id = ?1 ORDER BY symbol LIMIT 1",
                                   company_id);
    if (unit.ok() && *unit) {
        unit_id = **unit;
    } else {
        auto fallback = db_detail::fallback_unit_id(conn_, company_id);
        if (!fallback.ok()) return fallback.take_error();
        unit_id = *fallback;
    }

    auto st = sqlite::Statement::prepare(conn_,
                                         "INSERT INTO stock_items (company_id, name, unit_id, hsn_sac, taxability, "
                                         "gst_rate, opening_qty, opening_rate, opening_val) "
                                         "VALUES (?1, ?2, ?3, '9999', 'Taxable', 18.0, 0.0, ?4, 0.0)");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, name, unit_id, rate);
    if (auto r = st->run(); !r.ok()) return r.take_error();
    return static_cast<int64_t>(sqlite3_last_insert_rowid(conn_));
}

}  // namespace zelvora
