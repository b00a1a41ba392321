#pragma once
// Reports over the vouchers of one period. For the length of one call a
// temporary view named like the vouchers table (and two over the entries and
// item lines) shows every statement of the report only the vouchers dated
// within the period, so the reports need no period of their own.
#include <sqlite3.h>

#include <functional>

#include "models/result.h"
#include "reports/reports.h"

namespace zelvora::reports_detail {

// Runs `body` on `db` (held locked by the caller) with the period's views in
// place and removes them afterwards. An empty period runs `body` unchanged;
// views that cannot be made fail without running it.
Status with_period(sqlite3* db, const ReportPeriod& period, const std::function<void(sqlite3*)>& body);

// "1-Apr-2026" of "2026-04-01"; the text unchanged when it is no such date.
std::string period_date_text(const std::string& iso);

}  // namespace zelvora::reports_detail
