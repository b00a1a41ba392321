#pragma once
// Tally XML interchange: the import of a Tally document into a company's
// books, and the ledger, company and voucher documents that Tally reads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/masters.h"
#include "models/result.h"
#include "models/voucher.h"
#include "tally_xml/tally_xml_scan.h"

namespace zelvora {

class Database;

// Stateless: every operation is a plain function of its arguments.
class TallyXmlEngine {
public:
    // Imports the ledger masters, stock-item masters and vouchers of `xml` into
    // the company. Returns the number of masters written plus vouchers stored,
    // or an error text when nothing at all was imported. A refused voucher
    // leaves nothing behind, the masters it named included; what was
    // written stays written whatever the result.
    static Result<std::size_t> import_tally_xml(Database& db, int64_t company_id, std::string_view xml);

    // Tally collection documents: the answers to "list of ledgers" and
    // "list of companies" export requests.
    static std::string export_ledgers_to_xml(const std::vector<Ledger>& ledgers);
    static std::string export_companies_to_xml(const std::vector<Company>& companies);
    // An "Import Data" request holding the vouchers, their entries and items.
    static std::string export_vouchers_to_xml(const std::vector<Voucher>& vouchers);

    // The same routines as the free functions, for callers that prefer them
    // through the engine.
    static std::optional<std::string> extract_tag(std::string_view xml, std::string_view tag) {
        return zelvora::extract_tag(xml, tag);
    }
    static std::string escape_xml(std::string_view text) { return zelvora::escape_xml(text); }
};

}  // namespace zelvora
