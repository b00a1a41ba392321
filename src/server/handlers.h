#pragma once
// Every route handler of the API. A handler takes the shared context and a
// complete request and returns the reply; it runs on one of the server's
// handler threads, beside other handlers (the books guard themselves: reads
// run side by side, writes one at a time), so a handler keeps no state of
// its own between calls. An exception that escapes a handler is answered
// with a 500 JSON error by the dispatcher.
//
// To add a route: declare its handler here, define it in the file of its
// group (routes_<group>.cpp), and add one line to the table in routes.cpp.
#include "server/http_message.h"
#include "server/server_context.h"

namespace zelvora::handlers {

using Handler = HttpResponse (*)(ServerContext&, const HttpRequest&);

#define ZELVORA_HANDLER(name) HttpResponse name(ServerContext& ctx, const HttpRequest& req)

// --- Books (routes_books.cpp) ---------------------------------------------
ZELVORA_HANDLER(companies);          // GET list, POST create
ZELVORA_HANDLER(company_stats);      // GET
ZELVORA_HANDLER(get_company);        // GET
ZELVORA_HANDLER(update_company);     // POST
ZELVORA_HANDLER(reset_clean_company);
ZELVORA_HANDLER(load_sample_data);
ZELVORA_HANDLER(rollover_year);
ZELVORA_HANDLER(split_company);      // POST: new company carrying the closing balances
ZELVORA_HANDLER(groups);
ZELVORA_HANDLER(units);
ZELVORA_HANDLER(ledgers);            // GET list, POST create
ZELVORA_HANDLER(stock_items);        // GET list, POST create
ZELVORA_HANDLER(godowns);            // GET list, POST create
ZELVORA_HANDLER(cost_centres);       // GET list, POST create
ZELVORA_HANDLER(vouchers);           // GET list, POST create
ZELVORA_HANDLER(voucher_by_id);      // GET, PUT, DELETE
ZELVORA_HANDLER(next_voucher_number); // GET: next free number of a type and prefix
ZELVORA_HANDLER(reconcile_batch);
ZELVORA_HANDLER(reconcile_entry);
ZELVORA_HANDLER(backup_export);
ZELVORA_HANDLER(backup_restore);     // body streamed to an UploadFile

// --- Reports and GST (routes_reports.cpp); Tally (routes_interchange.cpp) -
ZELVORA_HANDLER(daybook_count);
ZELVORA_HANDLER(daybook);
ZELVORA_HANDLER(trial_balance);
ZELVORA_HANDLER(profit_loss);
ZELVORA_HANDLER(balance_sheet);
ZELVORA_HANDLER(stock_summary);
ZELVORA_HANDLER(outstandings);
ZELVORA_HANDLER(dashboard);
ZELVORA_HANDLER(ratio_analysis);
ZELVORA_HANDLER(ageing_analysis);
ZELVORA_HANDLER(cash_flow);
ZELVORA_HANDLER(audit_trail);
ZELVORA_HANDLER(brs_report);
ZELVORA_HANDLER(gstr1);
ZELVORA_HANDLER(gstr3b);
ZELVORA_HANDLER(export_gst_json);
ZELVORA_HANDLER(export_tally_xml);
ZELVORA_HANDLER(import_tally_xml);
ZELVORA_HANDLER(import_file_path);
ZELVORA_HANDLER(import_tally_binary_folder);
ZELVORA_HANDLER(port9000_status);
ZELVORA_HANDLER(test_push_9000);

// --- Current balances for the voucher dialog (routes_balances.cpp) -------
ZELVORA_HANDLER(current_balances);

// --- Smart-entry decision (routes_decision.cpp) ---------------------------
ZELVORA_HANDLER(decision_health);
ZELVORA_HANDLER(decision_decide);

// --- E-way bill (routes_eway.cpp) -----------------------------------------
ZELVORA_HANDLER(eway_bill);
// The GST screen's months, a voucher's supplies, a return's lines to mend.
ZELVORA_HANDLER(gst_periods_list);
ZELVORA_HANDLER(voucher_supplies);
ZELVORA_HANDLER(gst_lines_to_fix);

// --- System and device (routes_system.cpp) --------------------------------
ZELVORA_HANDLER(lan_info);
ZELVORA_HANDLER(app_quit);
ZELVORA_HANDLER(integrity_check);
ZELVORA_HANDLER(diagnostics);
ZELVORA_HANDLER(print_escpos);

#undef ZELVORA_HANDLER

}  // namespace zelvora::handlers
