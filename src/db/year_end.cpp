// Financial-year rollover and company resets.
#include "db/database.h"

namespace zelvora {

Result<JsonValue> Database::rollover_financial_year_locked(int64_t) { return fail("not implemented"); }

Status Database::load_sample_demo_data_locked(int64_t) { return fail("not implemented"); }

Status Database::reset_to_clean_company_locked(int64_t, const std::string&, const std::string&, const std::string&,
                                               const std::string&) {
    return fail("not implemented");
}

}  // namespace zelvora
