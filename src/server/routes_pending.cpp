// Routes whose handlers are not written yet. Each answers 501 with a JSON
// error, so the page and other clients get a clear reply rather than a 404.
// Move a handler out of this file into the file of its group when it is
// written; the route table needs no change.
#include "server/handlers.h"
#include "server/respond.h"

namespace zelvora::handlers {

namespace {
HttpResponse not_available() { return respond_error_status(501, "Not available yet"); }
}  // namespace

#define ZELVORA_PENDING(name) \
    HttpResponse name(ServerContext&, const HttpRequest&) { return not_available(); }

// Reports, GST and interchange.
ZELVORA_PENDING(daybook_count)
ZELVORA_PENDING(daybook)
ZELVORA_PENDING(trial_balance)
ZELVORA_PENDING(profit_loss)
ZELVORA_PENDING(balance_sheet)
ZELVORA_PENDING(stock_summary)
ZELVORA_PENDING(outstandings)
ZELVORA_PENDING(dashboard)
ZELVORA_PENDING(ratio_analysis)
ZELVORA_PENDING(ageing_analysis)
ZELVORA_PENDING(cash_flow)
ZELVORA_PENDING(audit_trail)
ZELVORA_PENDING(brs_report)
ZELVORA_PENDING(gstr1)
ZELVORA_PENDING(gstr3b)
ZELVORA_PENDING(export_gst_json)
ZELVORA_PENDING(export_tally_xml)
ZELVORA_PENDING(import_tally_xml)
ZELVORA_PENDING(import_file_path)
ZELVORA_PENDING(import_tally_binary_folder)
ZELVORA_PENDING(port9000_status)
ZELVORA_PENDING(test_push_9000)

// Smart-entry decision.
ZELVORA_PENDING(decision_health)
ZELVORA_PENDING(decision_decide)

// E-way bill.
ZELVORA_PENDING(eway_bill)

// System and device.
ZELVORA_PENDING(lan_info)
ZELVORA_PENDING(app_quit)
ZELVORA_PENDING(integrity_check)
ZELVORA_PENDING(diagnostics)
ZELVORA_PENDING(print_escpos)

#undef ZELVORA_PENDING

}  // namespace zelvora::handlers
