// Bank reconciliation, company figures and the integrity check.
#include "db/database.h"

namespace zelvora {

Result<BrsReport> Database::get_brs_report_locked(int64_t, int64_t) { return fail("not implemented"); }

Result<bool> Database::reconcile_bank_entry_locked(int64_t, const std::optional<std::string>&) {
    return fail("not implemented");
}

Result<CompanyStats> Database::get_company_stats_locked(int64_t) { return fail("not implemented"); }

Result<JsonValue> Database::check_integrity_locked() { return fail("not implemented"); }

}  // namespace zelvora
