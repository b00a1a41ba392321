/*
 * Checks the text helpers behind the Tally port as plain functions, with no listener, socket or
 * database. Request bodies go in and an export kind comes out; the reply builders and the built-in
 * test push are held to literal text, down to indentation and line breaks. Tests that talk to a
 * running listener compare its replies with the output of the same builders, so the wording of a
 * reply is pinned here.
 */
#include <gtest/gtest.h>

#include "tally_xml/port9000_server.h"
#include "tally_xml/port9000_test_push.h"

namespace zelvora {
namespace {

using port9000::ExportKind;

// The request word goes in exactly as given, neither trimmed nor escaped, so a case can put blanks
// around or inside it.
std::string envelope(std::string_view request, std::string_view report) {
    return "<ENVELOPE><HEADER><TALLYREQUEST>" + std::string(request) +
           "</TALLYREQUEST></HEADER><BODY><EXPORTDATA><REQUESTDESC><REPORTNAME>" + std::string(report) +
           "</REPORTNAME></REQUESTDESC></EXPORTDATA></BODY></ENVELOPE>";
}

TEST(Port9000Documents, ExportRequestDetection) {
    struct Case {
        std::string body;
        ExportKind kind;
    };
    // Letter case does not matter, and neither does a proper envelope: the fifth row is a
    // lower-case element followed by loose text. That row names both reports and expects
    // Companies, which fixes the precedence.
    const Case cases[] = {
        {envelope("Export Data", "List of Companies"), ExportKind::Companies},
        {envelope("Export Data", "List of Ledgers"), ExportKind::Ledgers},
        {envelope("Export Data", "Day Book"), ExportKind::Vouchers},
        {envelope("EXPORT", "list of ledgers"), ExportKind::Ledgers},
        {"<tallyrequest>export data</tallyrequest> list of companies list of ledgers", ExportKind::Companies},
        // White space inside the element, another request word or none at all: an import.
        {envelope(" Export Data ", "List of Companies"), ExportKind::None},
        {envelope("Export  Data", "List of Companies"), ExportKind::None},
        {envelope("Import Data", "List of Companies"), ExportKind::None},
        {"List of Companies", ExportKind::None},
        {"", ExportKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(port9000::export_request_kind(c.body), c.kind);
    }
}

TEST(Port9000Documents, ResponseDocumentsLineByLine) {
    EXPECT_EQ(port9000::status_document(9000),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESPONSE>\n"
              "  <SERVER>Zelvora Native XML HTTP Engine</SERVER>\n  <STATUS>ONLINE</STATUS>\n"
              "  <PORT>9000</PORT>\n  <VERSION>1.0.0</VERSION>\n"
              "  <MESSAGE>Port 9000 XML Ingestion Server Active. Post &lt;ENVELOPE&gt; XML to import data.</MESSAGE>\n"
              "</RESPONSE>");
    EXPECT_EQ(port9000::success_document(3),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESPONSE>\n  <CREATED>3</CREATED>\n"
              "  <ALTERED>0</ALTERED>\n  <DELETED>0</DELETED>\n  <COMBINED>0</COMBINED>\n"
              "  <IGNORED>0</IGNORED>\n  <ERRORS>0</ERRORS>\n</RESPONSE>");
    // The message must be escaped, or the voucher tag quoted in it would open an element inside
    // the reply. An error reply also reports nothing created and one error.
    EXPECT_EQ(port9000::error_document("No <VOUCHER> & \"x\""),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESPONSE>\n  <CREATED>0</CREATED>\n"
              "  <ALTERED>0</ALTERED>\n  <DELETED>0</DELETED>\n  <COMBINED>0</COMBINED>\n"
              "  <IGNORED>0</IGNORED>\n  <ERRORS>1</ERRORS>\n"
              "  <LINEERROR>No &lt;VOUCHER&gt; &amp; &quot;x&quot;</LINEERROR>\n</RESPONSE>");
}

TEST(Port9000Documents, TestDocumentCarriesTheNumber) {
    const std::string doc = port9000_test_document("42", *Date::parse_iso("2027-01-04"));
    EXPECT_NE(doc.find("\n            <DATE>20270104</DATE>\n"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(doc.rfind("<ENVELOPE>\n  <HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>\n", 0), 0u);
    EXPECT_NE(doc.find("\n            <VOUCHERNUMBER>TEST-P9000-42</VOUCHERNUMBER>\n"), std::string::npos);
    EXPECT_NE(doc.find("\n              <AMOUNT>-18500.00</AMOUNT>\n"), std::string::npos);
    // The closing tag has 11 characters and the line break before it is the twelfth, so the
    // document ends without a trailing line break.
    EXPECT_EQ(doc.substr(doc.size() - 12), "\n</ENVELOPE>");
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 27);

    const std::string number = port9000_test_number();
    // Fatal on purpose of the next step: std::stoul throws on an empty string.
    ASSERT_FALSE(number.empty());
    EXPECT_LT(std::stoul(number), 10000u);
}

TEST(Port9000Documents, Utf8Validation) {
    // The invalid rows are a stray byte, an overlong form, a cut-off sequence, a surrogate and a
    // code point above U+10FFFF. The last row needs its explicit length of 3, since a string built
    // from the bare literal would end at the zero byte.
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},         {"\xE2\x82\xB9 100", true},  {"\xF0\x9F\x98\x80", true},
        {"\xFF", false},         {"\xC0\xAF", false},         {"\xE2\x82", false},
        {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {std::string("a\0b", 3), true},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(port9000::is_valid_utf8(text), valid) << text;
}

}  // namespace
}  // namespace zelvora
