/*
 * Checks how ledger groups resolve to roles, and how roles resolve to statement heads. Two tests
 * build a GroupRoles tree from an id, a name and an optional parent id, then ask role_of for the
 * nearest group, upwards from the start, whose name is a seeded one. The last test uses no tree:
 * it goes from name to role and back, then from role to head.
 */
#include <gtest/gtest.h>

#include "models/group_role.h"

namespace zelvora {
namespace {

TEST(GroupRoles, ALedgerThreeGroupsDeepTakesItsSeededAncestorsRole) {
    const GroupRole roles[] = {
        GroupRole::SundryDebtors,     GroupRole::SundryCreditors,  GroupRole::BankAccounts,
        GroupRole::CashInHand,        GroupRole::SalesAccounts,    GroupRole::PurchaseAccounts,
        GroupRole::DutiesAndTaxes,    GroupRole::StockInHand,      GroupRole::DirectIncomes,
        GroupRole::DirectExpenses,    GroupRole::IndirectIncomes,  GroupRole::IndirectExpenses,
        GroupRole::CapitalAccount,    GroupRole::LoansLiability,   GroupRole::CurrentAssets,
        GroupRole::CurrentLiabilities, GroupRole::FixedAssets,     GroupRole::SuspenseAccount,
        GroupRole::BranchDivisions,   GroupRole::MiscExpensesAsset,
    };
    // Ids run on across the trees: the first role uses 1 to 4, the second 5 to 8. A fresh tree per
    // role keeps an earlier root from supplying the answer.
    int64_t next = 1;
    for (GroupRole role : roles) {
        GroupRoles tree;
        const int64_t root = next++;
        tree.add(root, std::string(seeded_name(role)), std::nullopt);
        const int64_t a = next++, b = next++, c = next++;
        tree.add(a, "Level one", root);
        tree.add(b, "Level two", a);
        tree.add(c, "Level three", b);
        EXPECT_EQ(tree.role_of(c), role) << seeded_name(role);
        EXPECT_TRUE(tree.is_within(c, root));
        EXPECT_FALSE(tree.is_within(root, c));
    }
}

TEST(GroupRoles, NearestSeededAncestorWinsAndOddChainsEnd) {
    GroupRoles tree;
    tree.add(1, "Current Assets", std::nullopt);
    tree.add(2, "Sundry Debtors", 1);
    tree.add(3, "Retail customers", 2);
    // Groups 4 and 5 name each other as parent, and 6 points at 99, which was not added. The climb
    // must stop in both cases and give None; a loop followed without a stop would hang the lookup.
    tree.add(4, "Loop A", 5);
    tree.add(5, "Loop B", 4);
    tree.add(6, "Orphan", 99);
    EXPECT_EQ(tree.role_of(3), GroupRole::SundryDebtors);
    EXPECT_EQ(tree.role_of(1), GroupRole::CurrentAssets);
    EXPECT_EQ(tree.role_of(4), GroupRole::None);
    EXPECT_EQ(tree.role_of(6), GroupRole::None);
    // Id 42 was not added, so the role comes from the name passed with it.
    EXPECT_EQ(tree.role_of(42, "Bank Accounts"), GroupRole::BankAccounts);
    // Group 3 inherits its role from 2 and is listed with it; group 1 above them has another role
    // and stays out.
    EXPECT_EQ(tree.groups_with({GroupRole::SundryDebtors}), (std::vector<int64_t>{2, 3}));
    EXPECT_TRUE(is_party_role(tree.role_of(3)));
}

TEST(GroupRoles, EverySeededGroupHasAStatementHead) {
    const char* names[] = {"Capital Account", "Reserves & Surplus", "Loans (Liability)", "Secured Loans",
                           "Unsecured Loans", "Bank OD A/c", "Current Liabilities", "Duties & Taxes", "Provisions",
                           "Sundry Creditors", "Fixed Assets", "Investments", "Current Assets", "Bank Accounts",
                           "Cash-in-Hand", "Deposits (Asset)", "Loans & Advances (Asset)", "Stock-in-Hand",
                           "Sundry Debtors", "Suspense Account", "Branch / Divisions", "Misc. Expenses (ASSET)",
                           "Sales Accounts", "Purchase Accounts", "Direct Incomes", "Direct Expenses",
                           "Indirect Incomes", "Indirect Expenses"};
    for (const char* n : names) {
        auto role = role_of_seeded_name(n);
        ASSERT_TRUE(role) << n;
        EXPECT_NE(statement_head(*role), StatementHead::None) << n;
        // The way back must give the same text, so two of these names cannot share one role.
        EXPECT_EQ(seeded_name(*role), n);
    }
    EXPECT_EQ(statement_head(GroupRole::SuspenseAccount), StatementHead::EitherSide);
    EXPECT_EQ(statement_head(GroupRole::BranchDivisions), StatementHead::EitherSide);
    EXPECT_EQ(statement_head(GroupRole::MiscExpensesAsset), StatementHead::MiscAsset);
    EXPECT_TRUE(is_profit_and_loss_role(GroupRole::SalesAccounts));
    EXPECT_FALSE(is_profit_and_loss_role(GroupRole::StockInHand));
    EXPECT_TRUE(is_balance_sheet_role(GroupRole::StockInHand));
}

}  // namespace
}  // namespace zelvora
