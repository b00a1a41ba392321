// The e-way bill of one voucher, filled from the voucher, its company and its
// party ledger.
#include "db/database.h"
#include "server/eway_bill.h"
#include "server/fallback_company.h"
#include "server/handlers.h"
#include "server/respond.h"

namespace zelvora::handlers {

HttpResponse eway_bill(ServerContext& ctx, const HttpRequest& req) {
    const EwayTransport transport = eway_transport_from_target(req.target);
    Database& db = ctx.books();
    auto voucher = db.get_voucher_by_id(transport.voucher_id);
    if (!voucher) return respond_error(voucher.error());
    if (!*voucher) return respond_error("Voucher not found");

    Company company;
    if (auto own = db.get_company((*voucher)->company_id))
        company = std::move(*own);
    else if (auto first = db.get_company(1))
        company = std::move(*first);
    else
        company = fallback_company(ctx.today());

    std::optional<Ledger> party;
    if (const auto& id = (*voucher)->party_ledger_id)
        if (auto ledger = db.get_ledger_by_id(*id); ledger && *ledger) party = std::move(**ledger);

    return respond_json(build_eway_bill(**voucher, company, party, transport));
}

}  // namespace zelvora::handlers
