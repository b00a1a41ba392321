#include "gst/gst_engine.h"

#include "db/database.h"

namespace zelvora {

// Each read takes the connection lock for itself and lets go before the
// next; the return is computed with no lock held. The voucher list reads
// the lines of the whole window in two batched statements, not two per
// voucher.
Result<Gstr1Export> GstEngine::generate_gstr1(Database& db, int64_t company_id) {
    auto company = db.get_company(company_id);
    if (!company.ok()) return company.take_error();
    auto vouchers = db.get_vouchers(company_id, kGstVoucherWindow);
    if (!vouchers.ok()) return vouchers.take_error();
    auto ledgers = db.get_ledgers(company_id);
    if (!ledgers.ok()) return ledgers.take_error();
    return build_gstr1(*company, *vouchers, *ledgers);
}

Result<JsonValue> GstEngine::generate_gstr3b(Database& db, int64_t company_id) {
    auto vouchers = db.get_vouchers(company_id, kGstVoucherWindow);
    if (!vouchers.ok()) return vouchers.take_error();
    return build_gstr3b(*vouchers);
}

}  // namespace zelvora
