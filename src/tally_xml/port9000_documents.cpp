// The listener's reply documents and the rules that tell an export request
// from an import push.
#include <string>
#include <string_view>

#include "platform/utf8.h"
#include "tally_xml/port9000_server.h"
#include "tally_xml/tally_xml_scan.h"

namespace zelvora::port9000 {

namespace {

// Changes ASCII letters only and keeps the length, so multi-byte UTF-8 characters pass through
// intact whatever the locale.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

}  // namespace

// Works on a lower-case copy, so letter case in the request does not matter. The list phrases
// count only once an export marker is found; a pushed document that merely mentions "List of
// Ledgers" is still an import. An empty body gives None.
ExportKind export_request_kind(std::string_view body) {
    const std::string lower = ascii_lower(body);
    // Tally's own export requests carry these exact forms; white space inside
    // the element makes it an ordinary document to import.
    const bool is_export = lower.find("<tallyrequest>export data</tallyrequest>") != std::string::npos ||
                           lower.find("<tallyrequest>export</tallyrequest>") != std::string::npos;
    if (!is_export) return ExportKind::None;
    // The order decides when both phrases occur: companies win over ledgers. An export request
    // with neither phrase falls through to vouchers.
    if (lower.find("list of companies") != std::string::npos) return ExportKind::Companies;
    if (lower.find("list of ledgers") != std::string::npos) return ExportKind::Ledgers;
    return ExportKind::Vouchers;
}

std::string status_document(uint16_t port) {
    std::string doc;
    doc += kXmlDeclaration;
    doc += "\n<RESPONSE>\n";
    doc += "  <SERVER>Zelvora Native XML HTTP Engine</SERVER>\n";
    doc += "  <STATUS>ONLINE</STATUS>\n";
    doc += "  <PORT>" + std::to_string(port) + "</PORT>\n";
    doc += "  <VERSION>1.0.0</VERSION>\n";
    doc += "  <MESSAGE>Port 9000 XML Ingestion Server Active. Post &lt;ENVELOPE&gt; XML to import data.</MESSAGE>\n";
    doc += "</RESPONSE>";
    return doc;
}

namespace {

// Shared by the success and error replies so that both have the same layout. `error` is used only
// when `failed` is set, which is why success_document can pass an empty one.
std::string counts_document(std::size_t created, bool failed, std::string_view error) {
    std::string doc;
    doc += kXmlDeclaration;
    doc += "\n<RESPONSE>\n";
    doc += "  <CREATED>" + std::to_string(created) + "</CREATED>\n";
    doc += "  <ALTERED>0</ALTERED>\n";
    doc += "  <DELETED>0</DELETED>\n";
    doc += "  <COMBINED>0</COMBINED>\n";
    doc += "  <IGNORED>0</IGNORED>\n";
    if (failed) {
        doc += "  <ERRORS>1</ERRORS>\n";
        // The message is free text and may hold characters such as < or &, which would break the
        // document if they were not escaped.
        doc += "  <LINEERROR>" + escape_xml(error) + "</LINEERROR>\n";
    } else {
        doc += "  <ERRORS>0</ERRORS>\n";
    }
    doc += "</RESPONSE>";
    return doc;
}

}  // namespace

std::string success_document(std::size_t created) { return counts_document(created, false, {}); }

std::string error_document(std::string_view error) { return counts_document(0, true, error); }

bool is_valid_utf8(std::string_view text) { return platform::is_valid_utf8(text); }

}  // namespace zelvora::port9000
