#pragma once
// What the books can hold, checked once in the writing path that every
// caller shares (the API, the page, the Tally imports, the port 9000
// listener, the folder scan). Each refusal names the field it is about, so
// the caller can hand it on as the error text; a refused record writes
// nothing.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/date.h"
#include "models/masters.h"
#include "models/money.h"
#include "models/result.h"
#include "models/voucher.h"

namespace zelvora::db_detail {

// The longest name (in characters) a master, a company or a voucher number
// may have, and the most lines one voucher may carry.
inline constexpr std::size_t kMaxNameLength = 200;
inline constexpr std::size_t kMaxVoucherLines = 10'000;

// True when the text holds anything but (Unicode) white space.
bool has_content(std::string_view text);

// A name: not blank, no control characters, well-formed UTF-8, at most
// kMaxNameLength characters.
Status check_name(std::string_view field, std::string_view text);
// A real calendar day written YYYY-MM-DD.
Result<Date> check_date(std::string_view field, std::string_view text);
// A date that may be absent (or empty, which stands for absent).
Status check_optional_date(std::string_view field, const std::optional<std::string>& text);
// A figure the books hold to the paisa: finite and within ₹10^13 either way.
Result<Money> check_amount(std::string_view field, double rupees);
// A plain figure (a quantity, a rate, a percentage): finite and within the
// same bound, so every product of it stays a number.
Status check_figure(std::string_view field, double value);

Status check_company_record(const Company& company);
Status check_ledger_record(const Ledger& ledger);
Status check_stock_item_record(const StockItem& item);
Status check_godown_record(const Godown& godown);
Status check_cost_centre_record(const CostCentre& cost_centre);

// The start of the company's current financial year, as stored; nothing
// when the company has none that is a date (older books), or no such
// company exists.
Result<std::optional<Date>> current_year_start(sqlite3* db, int64_t company_id);
// Refuses a voucher dated before the start of its company's current year.
Status check_voucher_in_open_year(sqlite3* db, int64_t company_id, const std::string& date);

}  // namespace zelvora::db_detail
