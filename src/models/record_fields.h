/*
 * Maps each record struct to a run of visitor calls, one per listed member, handing over the JSON
 * key as text beside a reference to the member itself. ZELVORA_RECORD expands to two functions:
 * record_name, whose existence is what FieldRecord tests, and visit_fields, whose body is the
 * braced list after the macro. A walker such as write_record passes a generic lambda and recurses
 * when a member is itself a record or a vector, so nested records come out through their own
 * lists. Nothing is computed or stored here; the visitor decides what happens to a member.
 * is_money_field stands apart from the lists and works from the key text alone.
 */
#pragma once
// The one field list of every record: names and members in declared order.
// The JSON writer, the JSON reader (object and array forms, duplicate
// check), the generic-value conversion and the row reads all walk this list,
// so the member order cannot drift between them.
//
//   visit_fields(record, [](std::string_view key, auto& field) { ... });
//
// Works on const and non-const records. A record of another module can join
// the JSON machinery by declaring its own list with ZELVORA_RECORD in the
// record's namespace (found by argument-dependent lookup).
#include <string_view>
#include <type_traits>

#include "models/masters.h"
#include "models/report_records.h"
#include "models/voucher.h"

// Both functions are overloads told apart by type: record_name by its type_identity tag, which
// needs no record object, and visit_fields by the requires clause, which strips const from S and
// then demands exactly R. Without that clause two lists in one namespace would define the same
// template twice. R is written unqualified inside its own namespace, because #R turns that text
// into the name and the lookup goes through the tag's template argument. In the body that follows,
// the record is r and the visitor is v.
#define ZELVORA_RECORD(R)                                                      \
    [[maybe_unused]] constexpr std::string_view record_name(std::type_identity<R>) { \
        return #R;                                                             \
    }                                                                          \
    template <class S, class V>                                                \
        requires std::is_same_v<std::remove_const_t<S>, R>                     \
    constexpr void visit_fields(S& r, V&& v)

namespace zelvora {

// A type with a field list (and so a JSON form).
template <class T>
concept FieldRecord = requires {
    { record_name(std::type_identity<T>{}) } -> std::convertible_to<std::string_view>;
};

// The fields of the input records that hold money in rupees: rounded to the
// paisa as they are read. Rates (a price per unit may carry finer
// fractions), quantities and percentages are not money.
constexpr bool is_money_field(std::string_view key) {
    // Whole keys are compared, so "rate", "opening_rate" and "total" give false, while "amount"
    // gives true whichever record carries it, OutstandingBill and DayBookItem included. A money
    // member added to an input record under a new key needs an entry here as well as in its list.
    return key == "amount" || key == "total_amount" || key == "opening_balance" || key == "credit_limit" ||
           key == "opening_val";
}

// ---- Masters ----

ZELVORA_RECORD(Company) {
    // Key text and member are paired by hand, here and in the lists below: the compiler does not
    // check that they agree, and a member left out still compiles but gets no JSON key. Keys must
    // stay unique within a list, since write_record would emit a repeated key twice while
    // record_to_value would keep the later value.
    v("id", r.id);
    v("name", r.name);
    v("financial_year_from", r.financial_year_from);
    v("books_from", r.books_from);
    v("state", r.state);
    v("state_code", r.state_code);
    v("pincode", r.pincode);
    v("gstin", r.gstin);
    v("pan", r.pan);
    v("currency_symbol", r.currency_symbol);
    v("phone", r.phone);
    v("email", r.email);
}

ZELVORA_RECORD(AccountGroup) {
    v("id", r.id);
    v("company_id", r.company_id);
    v("name", r.name);
    // An empty optional is still visited, so a group without a parent is written as "parent_id":
    // null rather than losing the key.
    v("parent_id", r.parent_id);
    v("nature", r.nature);
    // Comes out as true or false because write_field tests for bool before the integer kinds; bool
    // is an unsigned integral type and would otherwise be written as 1 or 0.
    v("is_primary", r.is_primary);
}

ZELVORA_RECORD(Unit) {
    v("id", r.id);
    v("company_id", r.company_id);
    v("symbol", r.symbol);
    v("formal_name", r.formal_name);
    v("uqc", r.uqc);
    v("decimal_places", r.decimal_places);
}

ZELVORA_RECORD(Ledger) {
    v("id", r.id);
    v("company_id", r.company_id);
    v("name", r.name);
    v("group_id", r.group_id);
    // Holds its place in the order even though it is not a stored ledger value; a Ledger that was
    // not filled by a read writes null here.
    v("group_name", r.group_name);
    v("opening_balance", r.opening_balance);
    v("is_debit", r.is_debit);
    v("address", r.address);
    v("state", r.state);
    v("state_code", r.state_code);
    v("pincode", r.pincode);
    v("pan", r.pan);
    v("gstin", r.gstin);
    v("registration_type", r.registration_type);
    v("bank_name", r.bank_name);
    v("account_no", r.account_no);
    v("ifsc_code", r.ifsc_code);
    v("credit_period_days", r.credit_period_days);
    v("credit_limit", r.credit_limit);
}

ZELVORA_RECORD(StockItem) {
    v("id", r.id);
    v("company_id", r.company_id);
    v("name", r.name);
    v("stock_group_id", r.stock_group_id);
    v("unit_id", r.unit_id);
    v("unit_symbol", r.unit_symbol);
    v("hsn_sac", r.hsn_sac);
    v("taxability", r.taxability);
    v("gst_rate", r.gst_rate);
    v("opening_qty", r.opening_qty);
    v("opening_rate", r.opening_rate);
    // The value is a money key but the rate above is not: a quantity of 3 at 0.333 is worth 0.999,
    // which rounds to 1.00 as money, while the rate keeps its third decimal.
    v("opening_val", r.opening_val);
}

ZELVORA_RECORD(Godown) {
    // Optional here and in CostCentre, unlike the masters above, so a record without an id writes
    // null and not 0.
    v("id", r.id);
    v("company_id", r.company_id);
    v("name", r.name);
    v("address", r.address);
}

ZELVORA_RECORD(CostCentre) {
    v("id", r.id);
    v("company_id", r.company_id);
    v("name", r.name);
    v("category", r.category);
}

// ---- Vouchers ----

ZELVORA_RECORD(VoucherEntry) {
    v("id", r.id);
    v("ledger_id", r.ledger_id);
    v("ledger_name", r.ledger_name);
    v("amount", r.amount);
    v("is_debit", r.is_debit);
    // A plain string beside an optional one: a line with no bill reference writes "" for the type
    // but null for the number.
    v("bill_ref_type", r.bill_ref_type);
    v("bill_ref_no", r.bill_ref_no);
    v("bank_date", r.bank_date);
    v("cost_centre_id", r.cost_centre_id);
    v("cost_centre_name", r.cost_centre_name);
}

ZELVORA_RECORD(InventoryEntry) {
    v("id", r.id);
    v("stock_item_id", r.stock_item_id);
    v("item_name", r.item_name);
    v("hsn_sac", r.hsn_sac);
    v("quantity", r.quantity);
    v("rate", r.rate);
    v("amount", r.amount);
    v("discount_pct", r.discount_pct);
    // Null covers two cases in the written form, an absent rate and one that is not finite; a rate
    // of 0 is written as a number and stays distinct from both.
    v("gst_rate", r.gst_rate);
    v("godown_id", r.godown_id);
    v("godown_name", r.godown_name);
    v("batch_no", r.batch_no);
    v("mfg_date", r.mfg_date);
    v("expiry_date", r.expiry_date);
}

ZELVORA_RECORD(Voucher) {
    v("id", r.id);
    v("company_id", r.company_id);
    v("voucher_type", r.voucher_type);
    v("voucher_number", r.voucher_number);
    v("date", r.date);
    v("party_ledger_id", r.party_ledger_id);
    v("party_ledger_name", r.party_ledger_name);
    v("narration", r.narration);
    v("place_of_supply", r.place_of_supply);
    v("is_invoice", r.is_invoice);
    v("total_amount", r.total_amount);
    // Each line is written as a full object through the VoucherEntry list, and the item lines
    // below through InventoryEntry. A voucher without lines gives an empty array, not null.
    v("entries", r.entries);
    v("inventory", r.inventory);
}

// ---- Reports and replies ----

ZELVORA_RECORD(TrialBalanceRow) {
    v("group_name", r.group_name);
    v("ledger_name", r.ledger_name);
    v("debit", r.debit);
    v("credit", r.credit);
}

ZELVORA_RECORD(TrialBalanceReport) {
    // Visited before the totals, so the streamed text carries the rows first; record_to_value
    // sorts by key instead, which puts is_balanced ahead of them.
    v("rows", r.rows);
    v("total_debit", r.total_debit);
    v("total_credit", r.total_credit);
    v("is_balanced", r.is_balanced);
}

ZELVORA_RECORD(PnLReport) {
    // The profit figures are passed on like the others: nothing here derives gross_profit or
    // net_profit, so they must be set before the record is walked.
    v("opening_stock", r.opening_stock);
    v("purchases", r.purchases);
    v("direct_expenses", r.direct_expenses);
    v("sales", r.sales);
    v("closing_stock", r.closing_stock);
    v("direct_incomes", r.direct_incomes);
    v("gross_profit", r.gross_profit);
    v("indirect_expenses", r.indirect_expenses);
    v("indirect_incomes", r.indirect_incomes);
    v("net_profit", r.net_profit);
}

ZELVORA_RECORD(BalanceSheetReport) {
    v("capital_account", r.capital_account);
    v("loans_liability", r.loans_liability);
    v("current_liabilities", r.current_liabilities);
    v("profit_and_loss", r.profit_and_loss);
    v("total_liabilities", r.total_liabilities);
    v("fixed_assets", r.fixed_assets);
    v("investments", r.investments);
    v("current_assets", r.current_assets);
    v("total_assets", r.total_assets);
    v("difference", r.difference);
}

ZELVORA_RECORD(CashFlowReport) {
    v("opening_cash_bank", r.opening_cash_bank);
    v("cash_inflow", r.cash_inflow);
    v("cash_outflow", r.cash_outflow);
    v("net_cash_flow", r.net_cash_flow);
    v("closing_cash_bank", r.closing_cash_bank);
}

ZELVORA_RECORD(RatioAnalysisReport) {
    // A floating-point figure that is not finite, such as a ratio over a zero base, comes out as
    // null in both the JSON text and the generic value.
    v("current_ratio", r.current_ratio);
    v("quick_ratio", r.quick_ratio);
    v("debt_equity_ratio", r.debt_equity_ratio);
    v("gross_profit_pct", r.gross_profit_pct);
    v("net_profit_pct", r.net_profit_pct);
    v("working_capital", r.working_capital);
    v("return_on_capital_employed_pct", r.return_on_capital_employed_pct);
    v("total_sales", r.total_sales);
    v("total_purchases", r.total_purchases);
    v("inventory_turnover_ratio", r.inventory_turnover_ratio);
}

ZELVORA_RECORD(OutstandingBill) {
    v("id", r.id);
    v("party_name", r.party_name);
    v("group_name", r.group_name);
    v("voucher_number", r.voucher_number);
    v("date", r.date);
    v("amount", r.amount);
    v("bill_type", r.bill_type);
}

ZELVORA_RECORD(OutstandingReport) {
    v("receivables", r.receivables);
    v("payables", r.payables);
    v("total_receivable", r.total_receivable);
    v("total_payable", r.total_payable);
}

ZELVORA_RECORD(AgeingBucket) {
    v("days_0_30", r.days_0_30);
    v("days_31_60", r.days_31_60);
    v("days_61_90", r.days_61_90);
    v("days_over_90", r.days_over_90);
    v("total", r.total);
}

ZELVORA_RECORD(AgeingBillDetail) {
    v("voucher_number", r.voucher_number);
    v("party_name", r.party_name);
    v("date", r.date);
    v("bill_type", r.bill_type);
    v("amount", r.amount);
    v("age_in_days", r.age_in_days);
    v("bucket", r.bucket);
}

ZELVORA_RECORD(AgeingAnalysisReport) {
    // Members that are records need a list of their own; a field type with neither a list nor a
    // built-in form stops the build at the static_assert in write_field.
    v("receivables_ageing", r.receivables_ageing);
    v("payables_ageing", r.payables_ageing);
    v("bill_details", r.bill_details);
}

ZELVORA_RECORD(DayBookItem) {
    v("id", r.id);
    v("date", r.date);
    v("voucher_type", r.voucher_type);
    v("voucher_number", r.voucher_number);
    v("party_name", r.party_name);
    v("amount", r.amount);
    v("narration", r.narration);
}

ZELVORA_RECORD(AuditTrailRecord) {
    v("id", r.id);
    v("timestamp", r.timestamp);
    v("action", r.action);
    v("voucher_id", r.voucher_id);
    v("voucher_type", r.voucher_type);
    v("voucher_number", r.voucher_number);
    v("amount", r.amount);
    v("user", r.user);
    v("details", r.details);
}

ZELVORA_RECORD(StockSummaryRow) {
    v("item_name", r.item_name);
    v("hsn_sac", r.hsn_sac);
    v("unit", r.unit);
    v("opening_qty", r.opening_qty);
    v("inward_qty", r.inward_qty);
    v("outward_qty", r.outward_qty);
    v("closing_qty", r.closing_qty);
    v("closing_val", r.closing_val);
}

ZELVORA_RECORD(MonthlyTrendPoint) {
    v("month", r.month);
    v("count", r.count);
    v("amount", r.amount);
}

ZELVORA_RECORD(CashInOutSummary) {
    v("net_flow", r.net_flow);
    v("inflow", r.inflow);
    v("outflow", r.outflow);
}

ZELVORA_RECORD(TradingDetailsSummary) {
    v("gross_profit_loss", r.gross_profit_loss);
    v("net_profit_loss", r.net_profit_loss);
    v("sales_accounts", r.sales_accounts);
    v("purchase_accounts", r.purchase_accounts);
}

ZELVORA_RECORD(AssetsLiabilitiesSummary) {
    v("current_assets", r.current_assets);
    v("current_liabilities", r.current_liabilities);
    v("working_capital", r.working_capital);
}

ZELVORA_RECORD(ReceivablesPayablesSummary) {
    v("total_receivables", r.total_receivables);
    v("overdue_receivables", r.overdue_receivables);
    v("total_payables", r.total_payables);
    v("overdue_payables", r.overdue_payables);
}

ZELVORA_RECORD(CashBankAccountRow) {
    v("name", r.name);
    v("group_name", r.group_name);
    v("balance", r.balance);
    v("is_debit", r.is_debit);
}

ZELVORA_RECORD(TopLedgerRow) {
    // Same keys as CashBankAccountRow, yet a separate list is needed because visit_fields matches
    // the exact type and never a look-alike.
    v("name", r.name);
    v("group_name", r.group_name);
    v("balance", r.balance);
    v("is_debit", r.is_debit);
}

ZELVORA_RECORD(DashboardRatios) {
    // Keys differ from RatioAnalysisReport for related figures: inventory_turnover here,
    // inventory_turnover_ratio there. Code that reads one form by key cannot be pointed at the
    // other unchanged.
    v("inventory_turnover", r.inventory_turnover);
    v("debt_equity_ratio", r.debt_equity_ratio);
    v("receivable_turnover_days", r.receivable_turnover_days);
    v("return_on_investment", r.return_on_investment);
    v("current_ratio", r.current_ratio);
    v("quick_ratio", r.quick_ratio);
    v("gp_ratio", r.gp_ratio);
    v("np_ratio", r.np_ratio);
}

ZELVORA_RECORD(InventoryDashboardSummary) {
    v("closing_stock_value", r.closing_stock_value);
    v("total_items_count", r.total_items_count);
    v("total_quantity", r.total_quantity);
}

ZELVORA_RECORD(DashboardReport) {
    // Changing the list of a record nested in this one changes the dashboard JSON too, since the
    // walk descends into it.
    v("period", r.period);
    v("sales_trend", r.sales_trend);
    v("purchase_trend", r.purchase_trend);
    v("cash_in_out", r.cash_in_out);
    v("trading_details", r.trading_details);
    v("assets_liabilities", r.assets_liabilities);
    v("receivables_payables", r.receivables_payables);
    v("cash_bank_accounts", r.cash_bank_accounts);
    v("top_ledgers", r.top_ledgers);
    v("accounting_ratios", r.accounting_ratios);
    v("inventory_details", r.inventory_details);
}

ZELVORA_RECORD(BrsEntry) {
    // The entry and its voucher have separate ids under separate keys, so a reader must choose the
    // one it means.
    v("id", r.id);
    v("voucher_id", r.voucher_id);
    v("voucher_number", r.voucher_number);
    v("voucher_type", r.voucher_type);
    v("date", r.date);
    v("party_name", r.party_name);
    v("amount", r.amount);
    v("is_debit", r.is_debit);
    v("bank_date", r.bank_date);
    v("is_reconciled", r.is_reconciled);
}

ZELVORA_RECORD(BrsReport) {
    v("bank_name", r.bank_name);
    v("balance_as_per_company_books", r.balance_as_per_company_books);
    v("amounts_not_reflected_in_bank", r.amounts_not_reflected_in_bank);
    v("balance_as_per_bank", r.balance_as_per_bank);
    v("entries", r.entries);
}

ZELVORA_RECORD(CompanyStats) {
    v("cash_in_hand", r.cash_in_hand);
    v("bank_balance", r.bank_balance);
    v("total_debtors", r.total_debtors);
    v("total_creditors", r.total_creditors);
    v("last_voucher_date", r.last_voucher_date);
}

}  // namespace zelvora
