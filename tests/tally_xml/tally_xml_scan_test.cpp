/*
 * Pins down the text layer of the Tally import with tables of inputs and expected results: tag
 * extraction, escaping, numbers, dates, document preparation and element scanning. The functions
 * are called directly on strings, with no database or fixture. extract_tag also serves as a reader
 * in the escape and scan tests, so a fault in it can show up there too. An empty optional stands
 * for refused or absent input and is kept apart from an empty string or 0.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tally_xml/tally_xml_scan.h"

namespace zelvora {
namespace {

using tally_xml::convert_date;
using tally_xml::parse_before_slash;
using tally_xml::parse_first_word;
using tally_xml::parse_plain;
using tally_xml::prepare_document;
using tally_xml::scan_elements;
using tally_xml::scan_list_entries;

// The label is printed on failure to identify the row. An expected value of nullopt means no
// usable element, while "" means an element that is present but empty.
struct ExtractCase {
    const char* label;
    std::string xml;
    const char* tag;
    std::optional<std::string> expected;
};

TEST(TallyXmlExtractTag, Cases) {
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: written in one piece, the "Ca" of "Cash" would become part of \xA0.
    const ExtractCase cases[] = {
        {"plain", "<NAME>Cash</NAME>", "NAME", "Cash"},
        {"trimmed", "<NAME>  Cash \r\n</NAME>", "NAME", "Cash"},
        {"no-break spaces trimmed", "<NAME>\xC2\xA0" "Cash\xE3\x80\x80</NAME>", "NAME", "Cash"},
        {"lower-case tags", "<name>Cash</name>", "NAME", "Cash"},
        {"mixed case end tag", "<Name>Cash</NAME>", "NAME", "Cash"},
        {"attributes on start tag", "<NAME TYPE=\"String\" x='1'>Cash</NAME>", "NAME", "Cash"},
        {"tab before attribute", "<NAME\tTYPE=\"String\">Cash</NAME>", "NAME", "Cash"},
        {"longer tag name is not the tag", "<NAMEX>a</NAMEX><NAME>b</NAME>", "NAME", "b"},
        {"LEDGERNAME is not NAME", "<LEDGERNAME>a</LEDGERNAME>", "NAME", std::nullopt},
        {"self-closing skipped", "<NAME/><NAME>b</NAME>", "NAME", "b"},
        {"empty content is present", "<NARRATION></NARRATION>", "NARRATION", ""},
        {"absent", "<PARENT>x</PARENT>", "NAME", std::nullopt},
        {"no end tag", "<NAME>Cash", "NAME", std::nullopt},
        {"start tag never closed", "<NAME", "NAME", std::nullopt},
        {"first of two", "<NAME>a</NAME><NAME>b</NAME>", "NAME", "a"},
        {"ampersand entity", "<NAME>AT&amp;T</NAME>", "NAME", "AT&T"},
        {"one decoding pass", "<NAME>&amp;lt;</NAME>", "NAME", "&lt;"},
        {"all five entities", "<NAME>&lt;&gt;&quot;&apos;&amp;</NAME>", "NAME", "<>\"'&"},
        {"character references kept", "<NAME>A&#38;B &#x26;</NAME>", "NAME", "A&#38;B &#x26;"},
        {"stray ampersand kept", "<NAME>R & Sons</NAME>", "NAME", "R & Sons"},
        {"nested markup returned as text", "<A><B>1</B></A>", "A", "<B>1</B>"},
        {"case kept, not folded", "<NAME>\xC4\xB0stanbul Mill</NAME>", "NAME", "\xC4\xB0stanbul Mill"},
        {"UDF namespaced tag", "<UDF:GSTNO.LIST>x</UDF:GSTNO.LIST><GSTNO>y</GSTNO>", "GSTNO", "y"},
    };
    for (const ExtractCase& c : cases) {
        EXPECT_EQ(extract_tag(c.xml, c.tag), c.expected) << c.label;
    }
}

TEST(TallyXmlEscape, EscapesEveryDelimiterOnce) {
    EXPECT_EQ(escape_xml("R & Sons <Agency> \"q\" 'a'"),
              "R &amp; Sons &lt;Agency&gt; &quot;q&quot; &apos;a&apos;");
    // Escaping is not idempotent: text that already looks like an entity gets its ampersand
    // escaped again, so a value must be escaped exactly once.
    EXPECT_EQ(escape_xml("&lt;"), "&amp;lt;");
    EXPECT_EQ(escape_xml(""), "");
    // Text XML can carry passes unchanged, other bytes become U+FFFD.
    const std::pair<std::string, std::string> raw[] = {
        {"tab\tCR\rLF\n", "tab\tCR\rLF\n"},
        {"\xE2\x82\xB9 \xF0\x9F\x98\x80 \xC3\xA9", "\xE2\x82\xB9 \xF0\x9F\x98\x80 \xC3\xA9"},
        {"a\x01" "b\x1F", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        {std::string("nul\0", 4), "nul\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"latin1 \xE9", "latin1 \xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"nonchar \xEF\xBF\xBF", "nonchar \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // Replacement goes byte by byte: the two bytes of the cut sequence give two U+FFFD, and the
    // three of the surrogate give three. The NUL row passes an explicit length of 4, since a plain
    // literal would end at the NUL.
    for (const auto& [in, out] : raw) EXPECT_EQ(escape_xml(in), out) << in;
    // What escape writes, extract reads back unchanged.
    const std::string tricky = "A&B <x> \"y\" 'z' &amp; &#38;";
    // The text holds entity look-alikes on purpose. Its "&amp;" is written as "&amp;amp;" and a
    // single decoding pass restores "&amp;"; a second pass would leave just "&". It has no outer
    // blanks, which extract_tag would trim.
    EXPECT_EQ(extract_tag("<NAME>" + escape_xml(tricky) + "</NAME>", "NAME"), tricky);
}

// One field is run through three parsers, with a separate expected value for each because they
// differ in how much text they accept around the number.
struct NumberCase {
    const char* label;
    std::optional<std::string> field;
    std::optional<double> plain, first_word, before_slash;
};

TEST(TallyXmlNumbers, ThreeForms) {
    const auto none = std::optional<double>();
    const NumberCase cases[] = {
        {"integer", "1500", 1500, 1500, 1500},
        {"negative with grouping", "-1,500.00", -1500, -1500, -1500},
        {"Indian grouping", "1,00,000.00", 100000, 100000, 100000},
        {"plus sign", "+12.5", 12.5, 12.5, 12.5},
        {"exponent", "1.5e3", 1500, 1500, 1500},
        {"quantity with unit", "10 Nos", none, 10, none},
        {"rate per unit", "125.50/Nos", none, none, 125.5},
        {"rate per unit with spaces", " 125.50 / Nos", none, 125.5, 125.5},
        {"blank is the default", "   ", none, 0, none},
        {"absent is the default", std::nullopt, 0, 0, 0},
        {"not a number", "abc", none, none, none},
        {"double sign", "+-5", none, none, none},
        {"infinity refused", "inf", none, none, none},
        {"trailing garbage", "12abc", none, none, none},
    };
    for (const NumberCase& c : cases) {
        // The "0" is the default for an absent field, so nullopt gives 0 in all three. A blank
        // field is different: only parse_first_word falls back to 0. For "125.50/Nos" the first
        // word is the whole text and is refused, while parse_before_slash reads 125.5; with blanks
        // around the slash both succeed.
        EXPECT_EQ(parse_plain(c.field, "0"), c.plain) << c.label;
        EXPECT_EQ(parse_first_word(c.field, "0"), c.first_word) << c.label;
        EXPECT_EQ(parse_before_slash(c.field, "0"), c.before_slash) << c.label;
    }
}

// Tally's date forms become ISO dates; anything that is not a real day of
// the calendar with a four-digit year is no date at all (no day stands in).
TEST(TallyXmlDates, Rule) {
    const std::optional<std::string> none;
    // With the year last, the day comes first: "1/4/2025" is 1 April, not 4 January. The February
    // rows check leap years, as 29 February exists in 2024 but not in 2025.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"20250401", "2025-04-01"},
        {" 20250401 ", "2025-04-01"},
        {"2025-04-01", "2025-04-01"},
        {"01-04-2025", "2025-04-01"},
        {"1/4/2025", "2025-04-01"},
        {"2025-4-1", "2025-04-01"},
        {"20240229", "2024-02-29"},
        {"20250229", none},
        {"2026-02-30", none},
        {"31-13-2026", none},
        {"99999-01-01", none},
        {"1-4-25", none},
        {"1-Apr-2025", none},
        {"April 1", none},
        {"2025.04.01", none},
        {"2025-04", none},
        {"1-2-3-4", none},
        {"2025040", none},
        {"", none},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(convert_date(in), out) << in;
}

TEST(TallyXmlScan, PreparationStripsMarksAndWhiteSpace) {
    // Two byte order marks in a row are both removed, along with the white space after them and at
    // the end. Input with nothing else in it becomes an empty string.
    EXPECT_EQ(prepare_document("\xEF\xBB\xBF\xEF\xBB\xBF \r\n<A/>\n "), "<A/>");
    EXPECT_EQ(prepare_document("\xEF\xBB\xBF   "), "");
}

TEST(TallyXmlScan, LocatesElementsBySegment) {
    const std::string doc =
        "<ENVELOPE><LEDGER NAME=\"a\"><NAME>A</NAME></LEDGER>"
        "<LEDGERNAME>x</LEDGERNAME><LEDGERENTRIES.LIST></LEDGERENTRIES.LIST>"
        "<LEDGER/>"
        "<ledger><NAME>B</NAME>"                 // no end tag before the next start
        "<LEDGER>\n<NAME>C</NAME></ledger>"
        "<LEDGER><NAME>D</NAME></ENVELOPE><LEDGER";  // unclosed, marker at the very end
    const auto scan = scan_elements(doc, "ledger");
    // The four markers are the starts of A, B, C and D. The self-closing element and the bare
    // "<LEDGER" at the end are not counted, nor are the longer tag names.
    EXPECT_EQ(scan.start_markers, 4u);
    // Only A and C have an end tag before the next start or the end of the text, so B and D count
    // as markers but yield no element. The gap between 4 and 2 reveals the incomplete ones.
    ASSERT_EQ(scan.elements.size(), 2u);
    EXPECT_EQ(extract_tag(scan.elements[0], "NAME"), "A");
    EXPECT_EQ(extract_tag(scan.elements[1], "NAME"), "C");

    // VOUCHERTYPENAME begins with the wanted name, so a bare prefix match would count 1 here.
    EXPECT_EQ(scan_elements("<VOUCHERTYPENAME>x</VOUCHERTYPENAME>", "voucher").start_markers, 0u);
}

TEST(TallyXmlScan, ListEntries) {
    const std::string v =
        "<ALLLEDGERENTRIES.LIST><LEDGERNAME>A</LEDGERNAME></ALLLEDGERENTRIES.LIST>"
        "<allledgerentries.list type=\"x\"><LEDGERNAME>B</LEDGERNAME></allledgerentries.list>"
        "<ALLLEDGERENTRIES.LIST><LEDGERNAME>C</LEDGERNAME>";
    const auto entries = scan_list_entries(v, "allledgerentries.list");
    // The third entry has no end tag and is dropped, leaving A and B in document order. This must
    // be an ASSERT, because the lines below index into the result.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(extract_tag(entries[0], "LEDGERNAME"), "A");
    EXPECT_EQ(extract_tag(entries[1], "LEDGERNAME"), "B");
}

}  // namespace
}  // namespace zelvora
