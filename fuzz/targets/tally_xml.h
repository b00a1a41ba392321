#pragma once
// The Tally XML import on arbitrary documents together with the scanner
// routines it rests on and the export of what was imported. Escaped text
// must always be valid UTF-8, so an export stays well-formed whatever a push
// carried in.
#include <string>
#include <string_view>

#include "db/database.h"
#include "platform/utf8.h"
#include "tally_xml/port9000_server.h"
#include "tally_xml/tally_xml_engine.h"
#include "tally_xml/tally_xml_scan.h"
#include "targets/fail.h"

namespace zelvora::fuzz {

inline void tally_xml_one(Database& db, std::string_view xml, const Fail& fail) {
    (void)tally_xml::prepare_document(xml);
    (void)extract_tag(xml, "NAME");
    (void)tally_xml::scan_elements(xml, "voucher");
    (void)tally_xml::convert_date(xml.substr(0, 16));
    (void)tally_xml::parse_first_word(std::string(xml.substr(0, 32)), "0");
    (void)tally_xml::parse_before_slash(std::string(xml.substr(0, 32)), "0");
    (void)port9000::export_request_kind(xml);
    if (!platform::is_valid_utf8(escape_xml(xml))) fail("escape_xml wrote invalid UTF-8");

    auto imported = TallyXmlEngine::import_tally_xml(db, 1, xml);
    if (!imported) {
        if (imported.error().empty()) fail("import refused without a message");
        return;
    }
    if (*imported == 0) return;
    if (auto vouchers = db.get_vouchers(1, 20); vouchers)
        if (!platform::is_valid_utf8(TallyXmlEngine::export_vouchers_to_xml(*vouchers)))
            fail("voucher export is not valid UTF-8");
    if (auto ledgers = db.get_ledgers(1); ledgers)
        if (!platform::is_valid_utf8(TallyXmlEngine::export_ledgers_to_xml(*ledgers))) fail("ledger export is not valid UTF-8");
}

}  // namespace zelvora::fuzz
