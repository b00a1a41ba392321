/*
 * Cuts elements and list entries out of Tally XML text, reads single tags from such slices as
 * strings, and turns those strings into numbers and ISO dates; the reverse step escapes text for
 * writing. The element scanners return views into the caller's buffer, so that buffer must outlive
 * them, while extract_tag and the converters return values of their own. find_nocase does the tag
 * searches and white_space_at alone decides what white space is, so trimming, tag-name ends and
 * word splits agree. No state is kept between calls, and text that does not fit gives an empty
 * optional or a missing element.
 */
#include "tally_xml/tally_xml_scan.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "models/date.h"
#include "platform/utf8.h"

namespace zelvora {
namespace tally_xml {

namespace {

// Plain char may be signed, which would make a byte such as 0xC2 negative and unequal to the
// constants it is compared with.
inline unsigned char byte_at(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// Bytes from 0x80 up pass through unchanged, so UTF-8 text is not damaged and no locale is
// consulted.
inline char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Does s[pos...] start with the lower-case `needle`, ignoring ASCII case?
inline bool matches_at(std::string_view s, std::size_t pos, std::string_view lower_needle) {
    // Checked before the loop so that s[pos + k] stays inside the text.
    if (pos + lower_needle.size() > s.size()) return false;
    for (std::size_t k = 0; k < lower_needle.size(); ++k) {
        if (lower_ascii(s[pos + k]) != lower_needle[k]) return false;
    }
    return true;
}

// Drops commas wherever they stand, so Indian and Western grouping both work: "1,23,456.50"
// becomes "123456.50". A comma is never a decimal point here: "1,5" becomes "15".
std::string remove_commas(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != ',') out.push_back(c);
    }
    return out;
}

// The fallback replaces an absent field only; a field that is present but empty stays empty.
std::string field_or(const std::optional<std::string>& field, std::string_view fallback) {
    return remove_commas(field ? std::string_view(*field) : fallback);
}

}  // namespace

std::size_t white_space_at(std::string_view s, std::size_t pos) {
    // Lets callers step forward without a bounds check of their own: at the end of the text the
    // answer is 0 and their loops stop.
    if (pos >= s.size()) return 0;
    const unsigned char c = byte_at(s, pos);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    // The two-byte forms are settled before the three-byte bounds check below, so a no-break space
    // in the last two bytes is still found.
    if (c == 0xC2 && pos + 1 < s.size()) {
        const unsigned char d = byte_at(s, pos + 1);
        return (d == 0x85 || d == 0xA0) ? 2 : 0;  // NEL, no-break space
    }
    if (pos + 2 >= s.size()) return 0;
    const unsigned char d = byte_at(s, pos + 1);
    const unsigned char e = byte_at(s, pos + 2);
    if (c == 0xE1 && d == 0x9A && e == 0x80) return 3;  // ogham space mark
    // The range ends at 0x8A (U+200A); the zero width space U+200B ends in 0x8B and does not
    // count.
    if (c == 0xE2 && d == 0x80 && ((e >= 0x80 && e <= 0x8A) || e == 0xA8 || e == 0xA9 || e == 0xAF))
        return 3;  // en quad .. hair space, line/paragraph separators, narrow no-break space
    if (c == 0xE2 && d == 0x81 && e == 0x9F) return 3;  // medium mathematical space
    if (c == 0xE3 && d == 0x80 && e == 0x80) return 3;  // ideographic space
    return 0;
}

std::size_t white_space_before(std::string_view s, std::size_t end) {
    // Tries each possible length, and the character must fill exactly the bytes up to `end`. For
    // "x" followed by C2 A0 and end 3, length 1 sees a lone A0 and fails, then length 2 sees C2 A0
    // and matches.
    for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
        if (white_space_at(s, end - len) == len) return len;
    }
    return 0;
}

std::string_view trim_white_space(std::string_view s) {
    std::size_t b = 0;
    while (std::size_t n = white_space_at(s, b)) b += n;
    std::size_t e = s.size();
    while (e > b) {
        std::size_t n = white_space_before(s, e);
        // Keeps e from moving below b, which would make the length e - b wrap. Text that is all
        // white space has b at its end already and gives an empty view.
        if (n == 0 || e - n < b) break;
        e -= n;
    }
    return s.substr(b, e - b);
}

std::string_view prepare_document(std::string_view doc) {
    // The byte-order mark is not white space to white_space_at, so it has to go first, or it would
    // shield the white space behind it from the trim.
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    while (doc.substr(0, kBom.size()) == kBom) doc.remove_prefix(kBom.size());
    return trim_white_space(doc);
}

std::size_t find_nocase(std::string_view s, std::string_view lower_needle, std::size_t from,
                        std::size_t to) {
    // The default `to` is npos, which this turns into the end of the text.
    if (to > s.size()) to = s.size();
    if (lower_needle.empty()) return from <= to ? from : std::string_view::npos;
    // The order matters: `from >= to` is ruled out first, so the unsigned `to - from` cannot wrap.
    if (from >= to || to - from < lower_needle.size()) return std::string_view::npos;
    // Last index where a whole match still fits: with `to` 10 and a needle of 3 bytes it is 7.
    const std::size_t last = to - lower_needle.size();
    const char first = lower_needle[0];
    // memchr compares exact bytes, so it can only be used when the first character has no
    // upper-case twin; a needle starting with a letter goes byte by byte.
    const bool first_is_letter = first >= 'a' && first <= 'z';
    std::size_t i = from;
    while (i <= last) {
        if (!first_is_letter) {
            // Tags start with '<': let memchr skip the text between them.
            const void* hit = std::memchr(s.data() + i, first, last - i + 1);
            if (!hit) return std::string_view::npos;
            i = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
        } else if (lower_ascii(s[i]) != first) {
            ++i;
            continue;
        }
        if (matches_at(s, i, lower_needle)) return i;
        ++i;
    }
    return std::string_view::npos;
}

bool contains_nocase(std::string_view s, std::string_view lower_needle) {
    return find_nocase(s, lower_needle, 0) != std::string_view::npos;
}

ElementScan scan_elements(std::string_view doc, std::string_view lower_kind) {
    ElementScan scan;
    // The '>' is left off so that start tags with attributes are found too.
    const std::string marker = "<" + std::string(lower_kind);
    const std::string end_tag = "</" + std::string(lower_kind) + ">";

    std::vector<std::size_t> starts;
    std::size_t pos = 0;
    while ((pos = find_nocase(doc, marker, pos)) != std::string_view::npos) {
        const std::size_t after = pos + marker.size();
        // The name must end here. Searching for "<ledger" also hits "<ledgername>", which is
        // passed over because 'n' follows; "<ledger/>" is passed over as well.
        if (after < doc.size() && (doc[after] == '>' || white_space_at(doc, after) > 0)) {
            starts.push_back(pos);
        }
        pos = after;
    }
    // Counts unclosed elements too, so a caller can compare it with elements.size() to see how
    // many were dropped.
    scan.start_markers = starts.size();

    // Each element must close inside its own segment, so the end-tag searches
    // together cover the document once.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t seg_end = i + 1 < starts.size() ? starts[i + 1] : doc.size();
        // The search stops at the next start tag. In "<ledger>A<ledger>B</ledger>" the first
        // element finds no end in its segment and is dropped; the second gives "<ledger>B", with
        // start_markers at 2.
        const std::size_t close = find_nocase(doc, end_tag, starts[i], seg_end);
        if (close != std::string_view::npos) {
            scan.elements.push_back(doc.substr(starts[i], close - starts[i]));
        }
    }
    return scan;
}

std::vector<std::string_view> scan_list_entries(std::string_view voucher, std::string_view lower_kind) {
    std::vector<std::string_view> entries;
    // Matched as a bare prefix, with no test of what follows the name, unlike scan_elements.
    const std::string open = "<" + std::string(lower_kind);
    const std::string close = "</" + std::string(lower_kind) + ">";
    std::size_t cursor = 0;
    while (true) {
        const std::size_t o = find_nocase(voucher, open, cursor);
        if (o == std::string_view::npos) break;
        const std::size_t c = find_nocase(voucher, close, o);
        // No closing tag after this opening means none after any later one.
        if (c == std::string_view::npos) break;
        entries.push_back(voucher.substr(o, c - o));
        // Resuming behind the end tag keeps entries from overlapping; an opening text inside an
        // entry does not start another one.
        cursor = c + close.size();
    }
    return entries;
}

std::string decode_entities(std::string_view s) {
    struct Entity {
        std::string_view text;
        char value;
    };
    static constexpr Entity kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '&') {
            bool decoded = false;
            for (const Entity& e : kEntities) {
                // substr shortens itself near the end of the text, so a cut-off entity such as
                // "&am" simply does not match.
                if (s.substr(i, e.text.size()) == e.text) {
                    out.push_back(e.value);
                    i += e.text.size();
                    decoded = true;
                    break;
                }
            }
            // Output is not looked at again: "&amp;lt;" gives "&lt;", not "<".
            if (decoded) continue;
        }
        // An '&' that starts none of the five, as in "&#10;", is copied as it stands.
        out.push_back(s[i++]);
    }
    return out;
}

std::optional<double> parse_decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    // from_chars refuses a leading '+', so it is taken off here: "+5" gives 5, and a lone "+" ends
    // up empty.
    if (digits.front() == '+') digits.remove_prefix(1);
    // from_chars takes a leading '-' itself but not "+-5" or "-+5".
    if (digits.empty() || (text.front() == '+' && digits.front() == '-')) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           std::chars_format::general);
    // Text left over means failure, so "12 Nos" gives nothing rather than 12; a figure too large
    // for a double, such as "1e999", sets ec.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // Infinities and not-a-number are no money figures.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> parse_plain(const std::optional<std::string>& field, std::string_view fallback) {
    // Must be a named local: the trimmed view points into it.
    const std::string text = field_or(field, fallback);
    return parse_decimal(trim_white_space(text));
}

std::optional<double> parse_first_word(const std::optional<std::string>& field,
                                       std::string_view fallback) {
    // Reads an amount with its unit: "1,250 Nos" gives 1250. Unlike parse_plain, a field that is
    // present but blank also falls back to the default.
    const std::string text = field_or(field, fallback);
    std::string_view s = text;
    std::size_t b = 0;
    while (std::size_t n = white_space_at(s, b)) b += n;
    std::size_t e = b;
    while (e < s.size() && white_space_at(s, e) == 0) ++e;
    if (e == b) {
        // No word at all: the default text stands in.
        return parse_decimal(trim_white_space(remove_commas(fallback)));
    }
    return parse_decimal(s.substr(b, e - b));
}

std::optional<double> parse_before_slash(const std::optional<std::string>& field,
                                         std::string_view fallback) {
    const std::string text = field_or(field, fallback);
    std::string_view s = text;
    // For a rate per unit: "1,250.00/Nos" gives 1250. With nothing before the slash the result is
    // empty, and the fallback is not tried.
    const std::size_t slash = s.find('/');
    if (slash != std::string_view::npos) s = s.substr(0, slash);
    return parse_decimal(trim_white_space(s));
}

namespace {
// A field of one to `width` ASCII digits, as a number.
std::optional<int> date_field(std::string_view s, std::size_t width) {
    // The width limit, at most 4 here, also keeps n from overflowing.
    if (s.empty() || s.size() > width) return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<std::string> iso_of(std::string_view year, std::string_view month, std::string_view day) {
    // date_field would take a shorter year, so the exact length is checked here; month and day may
    // have one digit or two.
    if (year.size() != 4) return std::nullopt;
    auto y = date_field(year, 4), m = date_field(month, 2), d = date_field(day, 2);
    if (!y || !m || !d) return std::nullopt;
    // Digits alone do not make a date: the calendar check is left to from_ymd, whose refusal is
    // passed on.
    auto date = Date::from_ymd(*y, *m, *d);
    if (!date) return std::nullopt;
    return date->iso();
}
}  // namespace

std::optional<std::string> convert_date(std::string_view text) {
    const std::string_view d = trim_white_space(text);
    if (d.size() == 8 && d.find_first_not_of("0123456789") == std::string_view::npos)
        return iso_of(d.substr(0, 4), d.substr(4, 2), d.substr(6, 2));
    char sep = 0;
    // One separator is used for the whole text and '-' wins, so "1-4/2026" splits into two fields
    // and is refused.
    if (d.find('-') != std::string_view::npos) {
        sep = '-';
    } else if (d.find('/') != std::string_view::npos) {
        sep = '/';
    } else {
        return std::nullopt;
    }
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = d.find(sep, start);
        // Empty fields are kept, so "1--2026" has three fields and fails on its empty month.
        fields.push_back(d.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    if (fields.size() != 3) return std::nullopt;
    // A four-character first field means year first; otherwise the day leads: "2026/4/1" and
    // "1/4/2026" both give 2026-04-01. If neither end has four characters, iso_of refuses.
    const bool year_first = fields[0].size() == 4;
    return year_first ? iso_of(fields[0], fields[1], fields[2]) : iso_of(fields[2], fields[1], fields[0]);
}

}  // namespace tally_xml

std::optional<std::string> extract_tag(std::string_view xml, std::string_view tag) {
    std::string open = "<";
    std::string close = "</";
    for (char c : tag) {
        // find_nocase wants a lower-case needle, and callers pass names such as "NAME".
        open.push_back(tally_xml::lower_ascii(c));
        close.push_back(tally_xml::lower_ascii(c));
    }
    close.push_back('>');

    std::size_t pos = 0;
    while (true) {
        const std::size_t cand = tally_xml::find_nocase(xml, open, pos);
        if (cand == std::string_view::npos) return std::nullopt;
        const std::size_t after = cand + open.size();
        // Keeps "NAME" from matching "<NAME.LIST>"; the search then goes on behind that candidate.
        if (after < xml.size() && (xml[after] == '>' || tally_xml::white_space_at(xml, after) > 0)) {
            // Later candidates lie further on, so when this one finds no '>'
            // or no end tag, none of them can: give up rather than rescan.
            const std::size_t gt = xml.find('>', after);
            if (gt == std::string_view::npos) return std::nullopt;
            // Takes the first end tag after the opening one; nested elements of the same name are
            // not paired up.
            const std::size_t end = tally_xml::find_nocase(xml, close, gt + 1);
            if (end == std::string_view::npos) return std::nullopt;
            return tally_xml::decode_entities(
                tally_xml::trim_white_space(xml.substr(gt + 1, end - gt - 1)));
        }
        pos = after;
    }
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i] whose code point XML 1.0
// allows in text, or 0 when the bytes there are no such character.
std::size_t xml_char_length(std::string_view s, std::size_t i) {
    char32_t cp = 0;
    const std::size_t len = platform::utf8_sequence_length(s, i, &cp);
    if (len == 0) return 0;
    // Code points below 0x20 take a single byte in UTF-8, hence the length 1.
    if (cp < 0x20) return (cp == '\t' || cp == '\n' || cp == '\r') ? 1 : 0;
    if (cp == 0xFFFE || cp == 0xFFFF) return 0;
    return len;
}

}  // namespace

std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = xml_char_length(text, i);
        if (len == 0) {
            // A byte that is no character XML can carry (a control code,
            // broken UTF-8) would make the whole document unreadable; it
            // becomes the replacement character instead.
            out += "\xEF\xBF\xBD";
            // Moves on one byte only, so valid text right after a broken byte is kept; a longer
            // broken run can give several replacement characters.
            ++i;
            continue;
        }
        // Longer sequences are copied whole, so the switch below sees single-byte characters only.
        if (len > 1) {
            out.append(text.substr(i, len));
            i += len;
            continue;
        }
        switch (const char c = text[i++]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace zelvora
