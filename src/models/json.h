#pragma once
// JSON forms of the records and of generic values.
//
// Records are written compact, members in declared order, every member
// present. Generic values (JsonValue) keep object keys byte-wise sorted.
// Reading is our own single-pass reader: exact keys, undeclared keys
// skipped, missing keys give zero values, a repeated key fails, and every
// failure carries "<message> at line L column C".
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/masters.h"
#include "models/report_records.h"
#include "models/result.h"
#include "models/voucher.h"

namespace zelvora {

// Generic value: nlohmann's default object is a std::map with std::string
// keys, so members come out in byte-wise ascending key order. Only the
// container is used; writing and reading go through dump_json/parse_json.
using JsonValue = nlohmann::json;

// Every record that has a JSON form.
#define ZELVORA_JSON_RECORDS(X) \
    X(Company)                  \
    X(AccountGroup)             \
    X(Unit)                     \
    X(Ledger)                   \
    X(StockItem)                \
    X(Godown)                   \
    X(CostCentre)               \
    X(VoucherEntry)             \
    X(InventoryEntry)           \
    X(Voucher)                  \
    X(TrialBalanceRow)          \
    X(TrialBalanceReport)       \
    X(PnLReport)                \
    X(BalanceSheetReport)       \
    X(CashFlowReport)           \
    X(RatioAnalysisReport)      \
    X(OutstandingBill)          \
    X(OutstandingReport)        \
    X(AgeingBucket)             \
    X(AgeingBillDetail)         \
    X(AgeingAnalysisReport)     \
    X(DayBookItem)              \
    X(AuditTrailRecord)         \
    X(StockSummaryRow)          \
    X(MonthlyTrendPoint)        \
    X(CashInOutSummary)         \
    X(TradingDetailsSummary)    \
    X(AssetsLiabilitiesSummary) \
    X(ReceivablesPayablesSummary) \
    X(CashBankAccountRow)       \
    X(TopLedgerRow)             \
    X(DashboardRatios)          \
    X(InventoryDashboardSummary) \
    X(DashboardReport)          \
    X(BrsEntry)                 \
    X(BrsReport)                \
    X(CompanyStats)

#define ZELVORA_DECLARE_JSON(R)                               \
    std::string to_json(const R& record);                     \
    std::string to_json(const std::vector<R>& records);       \
    JsonValue to_value(const R& record);                      \
    JsonValue to_value(const std::vector<R>& records);
ZELVORA_JSON_RECORDS(ZELVORA_DECLARE_JSON)
#undef ZELVORA_DECLARE_JSON

// Reads one record from a whole JSON text. Instantiated for Company,
// Ledger, StockItem, Godown, CostCentre, Voucher, VoucherEntry and
// InventoryEntry.
template <class R>
Result<R> from_json(std::string_view text);

// Reads any JSON text into a generic value (bodies that are not records).
// Same error messages and positions as from_json.
Result<JsonValue> parse_json(std::string_view text);

// Compact form; objects in key order; never throws.
std::string dump_json(const JsonValue& value);
// Two-space indented form; never throws.
std::string dump_json_pretty(const JsonValue& value);

// Shortest round-trip digits: plain notation for decimal exponents -5..15
// (always with a ".": 5.0, 0.00001), else 1e+16 / 1.5e-7; null when not
// finite.
std::string format_double(double value);
// Appends a JSON string literal with the escapes of our writer.
void append_json_string(std::string& out, std::string_view text);

}  // namespace zelvora
