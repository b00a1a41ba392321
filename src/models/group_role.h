#pragma once
// What an account group means is its role: the seeded group it stands under.
// A group takes the role of its nearest ancestor (itself included) whose name
// is one of the seeded names, at any depth, so a group the user adds under
// "Sundry Debtors" three levels down still holds parties. Every reader that
// needs to know what a ledger is (a party, a bank, a tax, a sale...) asks the
// resolver; nothing else compares group names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "models/masters.h"

namespace zelvora {

enum class GroupRole {
    None,  // no seeded group in its chain
    CapitalAccount,
    ReservesAndSurplus,
    LoansLiability,
    SecuredLoans,
    UnsecuredLoans,
    BankOverdraft,
    CurrentLiabilities,
    DutiesAndTaxes,
    Provisions,
    SundryCreditors,
    FixedAssets,
    Investments,
    CurrentAssets,
    BankAccounts,
    CashInHand,
    Deposits,
    LoansAndAdvances,
    StockInHand,
    SundryDebtors,
    SuspenseAccount,
    BranchDivisions,
    MiscExpensesAsset,
    SalesAccounts,
    PurchaseAccounts,
    DirectIncomes,
    DirectExpenses,
    IndirectIncomes,
    IndirectExpenses,
};

// The role a seeded group name gives (matched exactly), or none.
std::optional<GroupRole> role_of_seeded_name(std::string_view name);
// The seeded name of a role ("" for None).
std::string_view seeded_name(GroupRole role);

// Where a role's ledgers stand in the statements.
enum class StatementHead {
    None,
    Capital,             // capital account, reserves
    Loans,               // loans (liability) and their kinds
    CurrentLiabilities,  // creditors, taxes, provisions
    FixedAssets,
    Investments,
    CurrentAssets,       // debtors, cash, bank, deposits, advances
    EitherSide,          // suspense, branch / divisions: by the sign of the balance
    MiscAsset,           // misc. expenses (asset): always an asset
    Stock,
    Sales,
    Purchases,
    DirectIncomes,
    DirectExpenses,
    IndirectIncomes,
    IndirectExpenses,
};
StatementHead statement_head(GroupRole role);

inline bool is_party_role(GroupRole r) { return r == GroupRole::SundryDebtors || r == GroupRole::SundryCreditors; }
inline bool is_cash_or_bank_role(GroupRole r) {
    return r == GroupRole::CashInHand || r == GroupRole::BankAccounts || r == GroupRole::BankOverdraft;
}
// Income and expense heads: closed into profit at the year end.
bool is_profit_and_loss_role(GroupRole r);
// Balance-sheet heads (stock included): carried into the next year.
inline bool is_balance_sheet_role(GroupRole r) { return r != GroupRole::None && !is_profit_and_loss_role(r); }

// The roles of one company's groups.
class GroupRoles {
public:
    GroupRoles() = default;
    explicit GroupRoles(const std::vector<AccountGroup>& groups);
    void add(int64_t id, std::string name, std::optional<int64_t> parent);

    // Walks the parent chain from `group_id` (a loop ends the walk). A group
    // that is not known is judged by `own_name` alone.
    GroupRole role_of(int64_t group_id, std::string_view own_name = {}) const;
    // True when `group_id` is `ancestor` or lies under it.
    bool is_within(int64_t group_id, int64_t ancestor) const;
    const std::string* name_of(int64_t group_id) const;
    // Ids of every known group with one of the given roles.
    std::vector<int64_t> groups_with(std::initializer_list<GroupRole> roles) const;
    // The group that gives `role` itself (the seeded group, not one under
    // it), the lowest id when there are several; nothing when the company
    // has none. Where a new master of that role is filed.
    std::optional<int64_t> seeded_group(GroupRole role) const;

private:
    struct Node {
        std::string name;
        std::optional<int64_t> parent;
    };
    std::unordered_map<int64_t, Node> nodes_;
};

}  // namespace zelvora
