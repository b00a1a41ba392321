#pragma once
// Reading Tally XML without an XML parser: elements are found by scanning the
// text for their start and end tags (names compared without regard to ASCII
// case, attributes never read), so any envelope, header or namespace around
// them is accepted. Every routine here is linear in the length of its input;
// a multi-megabyte push must never cost quadratic time.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

// The trimmed, entity-decoded content of the first `tag` element of `xml`, or
// nothing. `tag` is a Tally tag name such as "NAME"; it matches in any case.
// An element present with empty content gives an empty string.
std::optional<std::string> extract_tag(std::string_view xml, std::string_view tag);

// Escapes the five XML specials ("&" first, so no entity is escaped twice).
// Bytes that XML cannot carry at all (control codes other than tab and line
// ends, broken UTF-8) become U+FFFD, so escaped text is always well-formed.
std::string escape_xml(std::string_view text);

namespace tally_xml {

// Byte length of the Unicode White_Space character (UTF-8) that starts at
// `pos`, or 0 when there is none there.
std::size_t white_space_at(std::string_view s, std::size_t pos);
// Byte length of the White_Space character that ends right before `end`, or 0.
std::size_t white_space_before(std::string_view s, std::size_t end);
std::string_view trim_white_space(std::string_view s);

// The document as the scanner sees it: leading byte-order marks removed, then
// white space trimmed from both ends.
std::string_view prepare_document(std::string_view doc);

// Case-insensitive (ASCII) search for `needle`, which must be lower case, in
// s[from, to). Returns the position or npos.
std::size_t find_nocase(std::string_view s, std::string_view lower_needle, std::size_t from,
                        std::size_t to = std::string_view::npos);
bool contains_nocase(std::string_view s, std::string_view lower_needle);

struct ElementScan {
    std::size_t start_markers = 0;          // start tags found (complete or not)
    std::vector<std::string_view> elements;  // start tag up to, not including, the end tag
};

// Every `kind` element (lower-case name such as "ledger") of `doc`, in
// document order. A start marker whose element has no end tag before the next
// start marker of the same kind yields no element.
ElementScan scan_elements(std::string_view doc, std::string_view lower_kind);

// The list entries of a voucher (e.g. "allledgerentries.list"): each runs from
// its opening tag text to the next closing tag.
std::vector<std::string_view> scan_list_entries(std::string_view voucher, std::string_view lower_kind);

// Decodes &lt; &gt; &quot; &apos; &amp; in one pass; nothing else is decoded.
std::string decode_entities(std::string_view s);

// Number forms; each removes every "," from the text (or from `fallback` when
// the field is absent) first and returns nothing when the result does not parse.
std::optional<double> parse_plain(const std::optional<std::string>& field, std::string_view fallback);
std::optional<double> parse_first_word(const std::optional<std::string>& field, std::string_view fallback);
std::optional<double> parse_before_slash(const std::optional<std::string>& field, std::string_view fallback);
// A plain decimal (optional sign, fraction, exponent) filling the whole text.
std::optional<double> parse_decimal(std::string_view text);

// Tally's YYYYMMDD, or d-m-y / y-m-d with "-" or "/" and a four-digit year,
// to YYYY-MM-DD; nothing for anything else or a day the calendar does not
// have.
std::optional<std::string> convert_date(std::string_view text);

}  // namespace tally_xml
}  // namespace zelvora
