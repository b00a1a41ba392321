#pragma once
// GST returns built from the books: GSTR-1 in the portal's offline JSON
// layout and the GSTR-3B summary tables 3.1 and 4.
//
// Both returns cover one tax period, a month: every voucher of the company
// dated in it, however many. Without a period asked for, the month of the
// company's newest voucher. Every figure comes from `supplies_of`. A failed read of the books is an error:
// a return meant for upload must never go out with a stand-in GSTIN or with
// tables emptied by a read that did not happen.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/json.h"
#include "models/masters.h"
#include "models/result.h"
#include "models/voucher.h"
#include "gst/supplies.h"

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
    // Credit and debit notes to registered buyers, and to unregistered
    // buyers across states above the B2CL limit; written only when present.
    std::vector<JsonValue> cdnr;
    std::vector<JsonValue> cdnur;
    JsonValue hsn = JsonValue::object();
    JsonValue doc_issue = JsonValue::object();
    // Lines the return cannot carry as they stand (an item without an HSN
    // code, a tax ledger that names no single head): shown on the GST screen
    // to be mended, never written into the file.
    std::vector<std::string> to_fix;
};

// A document of the period that was deleted from the books: the document
// summary counts it as cancelled.
struct CancelledDocument {
    std::string voucher_type;
    std::string voucher_number;
};

// "2026-10-14" -> "14-10-2026"; any text that does not split at "-" into
// exactly three parts is returned unchanged.
std::string format_gst_date(std::string_view date);

// Compact form: no whitespace at all.
std::string to_json(const Gstr1Export& ret);
// Download form: two spaces per level, "key": value, no final line break.
std::string to_json_pretty(const Gstr1Export& ret);

// A tax period "MMYYYY" and the dates it covers, from on or after `from` to
// before `to` ("2026-10-01" to "2026-11-01" for "102026").
struct GstPeriod {
    std::string fp;
    std::string from;
    std::string to;
};
// The period of an "MMYYYY" text; none when it is not six digits with a
// month of 01 to 12.
std::optional<GstPeriod> parse_gst_period(std::string_view mmyyyy);

// Every tax period that holds a voucher of the company, newest first.
Result<std::vector<GstPeriod>> gst_periods(Database& db, int64_t company_id);
// The company's vouchers deleted from the books, with the date they bore,
// of the period.
Result<std::vector<CancelledDocument>> cancelled_documents(Database& db, int64_t company_id,
                                                           const GstPeriod& period);

class GstEngine {
public:
    // `period` is "MMYYYY"; any other text is refused.
    static Result<Gstr1Export> generate_gstr1(Database& db, int64_t company_id,
                                              const std::optional<std::string>& period = std::nullopt);
    static Result<JsonValue> generate_gstr3b(Database& db, int64_t company_id,
                                             const std::optional<std::string>& period = std::nullopt);

    // The computations alone, over records already read.
    static Gstr1Export build_gstr1(const GstMasters& masters, const std::vector<Voucher>& vouchers,
                                   const std::vector<CancelledDocument>& cancelled, const std::string& fp);
    static JsonValue build_gstr3b(const GstMasters& masters, const std::vector<Voucher>& vouchers);
};

}  // namespace zelvora
