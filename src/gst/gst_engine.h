#pragma once
// GST returns built from the books: GSTR-1 in the portal's offline JSON
// layout and the GSTR-3B summary tables 3.1 and 4.
//
// Both returns work on the company's 1000 newest vouchers (every type, newest
// first) with no period selection. A failed read of the books is an error:
// a return meant for upload must never go out with a stand-in GSTIN or with
// tables emptied by a read that did not happen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/json.h"
#include "models/masters.h"
#include "models/result.h"
#include "models/voucher.h"

namespace zelvora {

class Database;

// The GSTR-1 return. Members are in the order in which both JSON forms write
// them; everything below b2b, b2cl, b2cs, hsn and doc_issue is generic JSON
// whose objects list their keys in byte-wise ascending order.
struct Gstr1Export {
    std::string gstin;
    std::string fp;
    double gt = 0.0;
    double cur_gt = 0.0;
    std::vector<JsonValue> b2b;
    std::vector<JsonValue> b2cl;
    std::vector<JsonValue> b2cs;
    JsonValue hsn = JsonValue::object();
    JsonValue doc_issue = JsonValue::object();
};

// "2026-10-14" -> "14-10-2026"; any text that does not split at "-" into
// exactly three parts is returned unchanged.
std::string format_gst_date(std::string_view date);

// Compact form: no whitespace at all.
std::string to_json(const Gstr1Export& ret);
// Download form: two spaces per level, "key": value, no final line break.
std::string to_json_pretty(const Gstr1Export& ret);

// How many of the newest vouchers a return looks at.
inline constexpr int64_t kGstVoucherWindow = 1000;

class GstEngine {
public:
    static Result<Gstr1Export> generate_gstr1(Database& db, int64_t company_id);
    static Result<JsonValue> generate_gstr3b(Database& db, int64_t company_id);

    // The computations alone, over records already read (vouchers newest
    // first, as the window read returns them).
    static Gstr1Export build_gstr1(const Company& company,
                                   const std::vector<Voucher>& vouchers,
                                   const std::vector<Ledger>& ledgers);
    static JsonValue build_gstr3b(const std::vector<Voucher>& vouchers);
};

}  // namespace zelvora
