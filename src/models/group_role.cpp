/*
 * Maps group names to roles and roles to statement heads, and answers questions about one
 * company's tree of groups. Tree queries climb from a group through its parent ids and look names
 * up in one fixed table; the nearest name found there decides the role. No role is stored, so each
 * call works it out afresh and later calls to add take effect at once. The climbs count their
 * steps against the size of the map, so they end even when parent links form a circle.
 */
#include "models/group_role.h"

#include <algorithm>
#include <array>


namespace zelvora {

namespace {

// The views point at string literals, so a name handed out by seeded_name stays valid for the
// whole run.
struct SeededName {
    std::string_view name;
    GroupRole role;
};

// The groups every company is given. "Stock-in-hand" is the spelling some
// older books carry.
constexpr std::array<SeededName, 29> kSeeded{{
    {"Capital Account", GroupRole::CapitalAccount},
    {"Reserves & Surplus", GroupRole::ReservesAndSurplus},
    {"Loans (Liability)", GroupRole::LoansLiability},
    {"Secured Loans", GroupRole::SecuredLoans},
    {"Unsecured Loans", GroupRole::UnsecuredLoans},
    {"Bank OD A/c", GroupRole::BankOverdraft},
    {"Current Liabilities", GroupRole::CurrentLiabilities},
    {"Duties & Taxes", GroupRole::DutiesAndTaxes},
    {"Provisions", GroupRole::Provisions},
    {"Sundry Creditors", GroupRole::SundryCreditors},
    {"Fixed Assets", GroupRole::FixedAssets},
    {"Investments", GroupRole::Investments},
    {"Current Assets", GroupRole::CurrentAssets},
    {"Bank Accounts", GroupRole::BankAccounts},
    {"Cash-in-Hand", GroupRole::CashInHand},
    {"Deposits (Asset)", GroupRole::Deposits},
    {"Loans & Advances (Asset)", GroupRole::LoansAndAdvances},
    {"Stock-in-Hand", GroupRole::StockInHand},
    {"Stock-in-hand", GroupRole::StockInHand},
    {"Sundry Debtors", GroupRole::SundryDebtors},
    {"Suspense Account", GroupRole::SuspenseAccount},
    {"Branch / Divisions", GroupRole::BranchDivisions},
    {"Misc. Expenses (ASSET)", GroupRole::MiscExpensesAsset},
    {"Sales Accounts", GroupRole::SalesAccounts},
    {"Purchase Accounts", GroupRole::PurchaseAccounts},
    {"Direct Incomes", GroupRole::DirectIncomes},
    {"Direct Expenses", GroupRole::DirectExpenses},
    {"Indirect Incomes", GroupRole::IndirectIncomes},
    {"Indirect Expenses", GroupRole::IndirectExpenses},
}};

}  // namespace

// The comparison is byte for byte: "sundry debtors" in lower case finds nothing.
std::optional<GroupRole> role_of_seeded_name(std::string_view name) {
    for (const auto& s : kSeeded)
        if (s.name == name) return s.role;
    return std::nullopt;
}

// Two rows carry StockInHand and the scan stops at the first, so the answer is "Stock-in-Hand";
// swapping those rows would change it.
std::string_view seeded_name(GroupRole role) {
    for (const auto& s : kSeeded)
        if (s.role == role) return s.name;
    return {};
}

StatementHead statement_head(GroupRole role) {
    // There is no default case, so a compiler can warn when a new role is left out. The return
    // after the switch covers values outside the enumerators.
    switch (role) {
        case GroupRole::None: return StatementHead::None;
        case GroupRole::CapitalAccount:
        case GroupRole::ReservesAndSurplus: return StatementHead::Capital;
        case GroupRole::LoansLiability:
        case GroupRole::SecuredLoans:
        case GroupRole::UnsecuredLoans:
        case GroupRole::BankOverdraft: return StatementHead::Loans;
        case GroupRole::CurrentLiabilities:
        case GroupRole::DutiesAndTaxes:
        case GroupRole::Provisions:
        case GroupRole::SundryCreditors: return StatementHead::CurrentLiabilities;
        case GroupRole::FixedAssets: return StatementHead::FixedAssets;
        case GroupRole::Investments: return StatementHead::Investments;
        case GroupRole::CurrentAssets:
        case GroupRole::BankAccounts:
        case GroupRole::CashInHand:
        case GroupRole::Deposits:
        case GroupRole::LoansAndAdvances:
        case GroupRole::SundryDebtors: return StatementHead::CurrentAssets;
        case GroupRole::StockInHand: return StatementHead::Stock;
        case GroupRole::SuspenseAccount:
        case GroupRole::BranchDivisions: return StatementHead::EitherSide;
        case GroupRole::MiscExpensesAsset: return StatementHead::MiscAsset;
        case GroupRole::SalesAccounts: return StatementHead::Sales;
        case GroupRole::PurchaseAccounts: return StatementHead::Purchases;
        case GroupRole::DirectIncomes: return StatementHead::DirectIncomes;
        case GroupRole::DirectExpenses: return StatementHead::DirectExpenses;
        case GroupRole::IndirectIncomes: return StatementHead::IndirectIncomes;
        case GroupRole::IndirectExpenses: return StatementHead::IndirectExpenses;
    }
    return StatementHead::None;
}

bool is_profit_and_loss_role(GroupRole r) {
    switch (statement_head(r)) {
        case StatementHead::Sales:
        case StatementHead::Purchases:
        case StatementHead::DirectIncomes:
        case StatementHead::DirectExpenses:
        case StatementHead::IndirectIncomes:
        case StatementHead::IndirectExpenses: return true;
        // None lands here along with the balance-sheet heads, so false alone does not prove that a
        // role belongs in the balance sheet.
        default: return false;
    }
}

GroupRoles::GroupRoles(const std::vector<AccountGroup>& groups) {
    // The list may come in any order: parents are looked up only when a query runs, so a child can
    // precede its parent.
    for (const auto& g : groups) add(g.id, g.name, g.parent_id);
}

void GroupRoles::add(int64_t id, std::string name, std::optional<int64_t> parent) {
    // Adding an id again replaces its name and parent.
    nodes_[id] = Node{std::move(name), parent};
}

GroupRole GroupRoles::role_of(int64_t group_id, std::string_view own_name) const {
    auto it = nodes_.find(group_id);
    // own_name counts only here; once the id is known, its stored name is used and own_name is
    // ignored.
    if (it == nodes_.end()) return role_of_seeded_name(own_name).value_or(GroupRole::None);
    // Chains are short; a loop in a damaged book must still end.
    for (size_t steps = 0; it != nodes_.end() && steps <= nodes_.size(); ++steps) {
        // The group's own name is tested before its parent's, so "Sundry Debtors" filed under
        // "Current Assets" gives SundryDebtors, not CurrentAssets.
        if (auto role = role_of_seeded_name(it->second.name)) return *role;
        if (!it->second.parent) break;
        // A parent id that is not in the map ends the loop and gives None.
        it = nodes_.find(*it->second.parent);
    }
    return GroupRole::None;
}

bool GroupRoles::is_within(int64_t group_id, int64_t ancestor) const {
    std::optional<int64_t> at = group_id;
    for (size_t steps = 0; at && steps <= nodes_.size(); ++steps) {
        // Comparing before the lookup makes an id lie within itself even when it is not in the
        // map.
        if (*at == ancestor) return true;
        auto it = nodes_.find(*at);
        if (it == nodes_.end()) return false;
        at = it->second.parent;
    }
    return false;
}

// The pointer looks into the map: adding other ids leaves it valid, adding the same id changes the
// text behind it.
const std::string* GroupRoles::name_of(int64_t group_id) const {
    auto it = nodes_.find(group_id);
    return it == nodes_.end() ? nullptr : &it->second.name;
}

std::vector<int64_t> GroupRoles::groups_with(std::initializer_list<GroupRole> roles) const {
    std::vector<int64_t> ids;
    for (const auto& [id, node] : nodes_) {
        // Inherited roles count here, so a user's group under "Bank Accounts" is listed too.
        const GroupRole r = role_of(id);
        if (std::find(roles.begin(), roles.end(), r) != roles.end()) ids.push_back(id);
    }
    // The map has no fixed order; sorting makes the result repeatable.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<int64_t> GroupRoles::seeded_group(GroupRole role) const {
    std::optional<int64_t> best;
    if (role == GroupRole::None) return best;
    // Only the group's own name is tested. An unseeded name gives an empty optional, which equals
    // no role.
    for (const auto& [id, node] : nodes_)
        if (role_of_seeded_name(node.name) == role && (!best || id < *best)) best = id;
    return best;
}

}  // namespace zelvora
