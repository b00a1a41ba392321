/*
 * Turns one voucher into an e-way bill document, or into a list of what is lacking. The transport
 * details are first picked out of the raw request target; the builder then checks them together
 * with the supplies, the company and the buyer. All the checks run before any output is built, so
 * the user sees every gap at once and a partly filled document is never returned. Text helpers
 * shared by both steps decide what counts as blank or as a usable number.
 */
#include "server/eway_bill.h"

#include "gst/gst_states.h"
#include "models/money.h"
#include "platform/utf8.h"
#include "server/params.h"

namespace zelvora {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The character at text[pos]: its byte length and code point. A byte that
// starts no well-formed sequence counts as one character of its own.
std::size_t char_at(std::string_view text, std::size_t pos, char32_t& c) {
    // A malformed byte is reported as U+FFFD with length 1: the scanning loops always move
    // forward, and since that character is not white space, such a byte is kept as content.
    const std::size_t n = platform::utf8_sequence_length(text, pos, &c);
    if (n > 0) return n;
    c = 0xFFFD;
    return 1;
}

// Typed values and stored texts are UTF-8, so the blanks that people paste
// (no-break spaces, ideographic spaces) count as white space too.
bool is_blank(std::string_view text) {
    char32_t c;
    for (std::size_t i = 0; i < text.size();) {
        i += char_at(text, i, c);
        if (!is_white_space(c)) return false;
    }
    return true;
}

// Works forwards only, since UTF-8 characters are awkward to find from the end: `end` moves past
// each non-blank character, so inner blanks stay and trailing ones drop off. An all-blank text
// gives an empty view. The result points into `text` and must not outlive it.
std::string_view trimmed(std::string_view text) {
    char32_t c;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = char_at(text, begin, c);
        if (!is_white_space(c)) break;
        begin += n;
    }
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        const std::size_t n = char_at(text, i, c);
        i += n;
        if (!is_white_space(c)) end = i;
    }
    return text.substr(begin, end - begin);
}

// The value after "name=" up to "&", the end, or a second "name=".
std::optional<std::string_view> raw_param(std::string_view target, std::string_view key) {
    const auto at = target.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = target.substr(at + key.size());
    // When the key or "&" is not found again, find gives npos and substr keeps the whole
    // remainder.
    rest = rest.substr(0, rest.find(key));
    return rest.substr(0, rest.find('&'));
}

std::optional<std::string> decoded_text_param(std::string_view target, std::string_view key) {
    auto raw = raw_param(target, key);
    if (!raw) return std::nullopt;
    std::string value = decode_param(*raw);
    // Tested after decoding, so a value that decodes to nothing but blanks also counts as not
    // given. Other values are returned with their outer blanks intact.
    if (is_blank(value)) return std::nullopt;
    return value;
}

bool six_digits(std::string_view s) {
    if (s.size() != 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Outer blanks are forgiven, inner ones are not: " 110001 " gives 110001, while "110 001" gives
// nothing. Checking the digits first also keeps signs away from the parser.
std::optional<int64_t> pincode_of(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view t = trimmed(*text);
    if (!six_digits(t)) return std::nullopt;
    return parse_int64(t);
}

// Accepts one to eight digits with no trimming, so a code with a blank or a letter in it is
// reported as missing.
std::optional<int64_t> hsn_of(std::string_view text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return parse_int64(text);
}

}  // namespace

EwayTransport eway_transport_from_target(std::string_view target) {
    EwayTransport t;
    if (auto raw = raw_param(target, "id="))
        if (auto id = parse_int64(*raw)) t.voucher_id = *id;
    if (auto v = decoded_text_param(target, "vehicle_no=")) t.vehicle_no = *v;
    if (auto v = decoded_text_param(target, "transporter_name=")) t.transporter_name = *v;
    if (auto v = decoded_text_param(target, "transporter_id=")) t.transporter_id = *v;
    if (auto v = decoded_text_param(target, "trans_doc_no=")) t.trans_doc_no = *v;
    // A negative or unreadable distance stays unset and is later listed as missing; zero is
    // accepted.
    if (auto raw = raw_param(target, "trans_distance="))
        if (auto d = parse_int64(*raw); d && *d >= 0) t.distance = *d;
    return t;
}

std::string eway_doc_date(std::string_view date) {
    auto digits = [](std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    // Only the layout and the digits are checked, not the calendar: "2026-4-15" is too short and
    // comes back unchanged.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::string(date);
    const auto year = date.substr(0, 4), month = date.substr(5, 2), day = date.substr(8, 2);
    if (!digits(year) || !digits(month) || !digits(day)) return std::string(date);
    return std::string(day) + "/" + std::string(month) + "/" + std::string(year);
}

// Every figure comes from the voucher's supplies, the rule the returns
// follow; every name, address and code from the company, the party and the
// items. What is missing is listed, never filled in.
EwayBillResult build_eway_bill(const Voucher& voucher, const GstMasters& masters, const EwayTransport& transport) {
    const Company& company = masters.company;
    const VoucherSupplies s = supplies_of(voucher, masters);
    EwayBillResult out;
    auto& missing = out.missing;
    if (s.flow != SupplyFlow::Outward)
        missing.push_back("a voucher of goods sent out: this one is a " + voucher.voucher_type);

    const auto from_code = parse_int64(trimmed(company.state_code));
    if (!from_code) missing.push_back("the company's state code");
    if (trimmed(company.gstin).size() != 15) missing.push_back("the company's GSTIN");
    const auto from_pin = pincode_of(company.pincode);
    if (!from_pin) missing.push_back("the company's PIN code (six digits)");

    const Ledger* party = s.party;
    // `party` may be null, so it is tested before its role is looked up. A ledger that is not a
    // party, such as a cash account would be, is treated like no buyer at all.
    const bool party_role = party && is_party_role(masters.role_of_ledger(party->id));
    if (!party_role) missing.push_back("the buyer: a party ledger on the voucher");
    const auto to_code = parse_int64(s.place_of_supply);
    if (!to_code) missing.push_back("the place of supply (the buyer's state code)");
    std::optional<int64_t> to_pin;
    // The buyer's own details are checked only once there is a buyer; otherwise one gap would be
    // reported three times.
    if (party_role) {
        to_pin = pincode_of(party->pincode);
        if (!to_pin) missing.push_back("the PIN code of " + party->name + " (six digits)");
        if (!party->address || is_blank(*party->address)) missing.push_back("the address of " + party->name);
    }
    if (s.items.empty()) missing.push_back("item lines: an e-way bill lists the goods carried");
    for (const ItemSupply& item : s.items)
        if (!hsn_of(item.hsn)) missing.push_back("the HSN code of item " + (item.name.empty() ? std::string("(unnamed)") : item.name));
    if (!transport.distance) missing.push_back("the distance in km");
    // Everything below relies on this return: the codes, PIN codes, distance, HSN codes, `party`
    // and its address are dereferenced without further tests. A new required field needs its check
    // above this line.
    if (!missing.empty()) return out;

    const bool intra = s.intra_state;
    JsonValue items = JsonValue::array();
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const ItemSupply& line = s.items[i];
        JsonValue it = JsonValue::object();
        it["cessRate"] = 0.0;
        // The line's rate is split or kept whole by the kind of sale: 18 becomes 9 and 9 with no
        // IGST within the state, or 18 as IGST alone across states.
        it["cgstRate"] = intra ? line.rate / 2 : 0.0;
        it["hsnCode"] = *hsn_of(line.hsn);
        it["igstRate"] = intra ? 0.0 : line.rate;
        it["itemNo"] = static_cast<int64_t>(i + 1);
        it["productDesc"] = line.name;
        it["productName"] = line.name;
        it["qtyUnit"] = line.uqc;
        it["quantity"] = line.quantity;
        it["sgstRate"] = intra ? line.rate / 2 : 0.0;
        it["taxableAmount"] = line.taxable.rupees();
        items.push_back(std::move(it));
    }

    JsonValue bill = JsonValue::object();
    bill["actFromStateCode"] = *from_code;
    bill["actToStateCode"] = *to_code;
    bill["cessValue"] = s.cess().rupees();
    bill["cgstValue"] = s.cgst().rupees();
    bill["docDate"] = eway_doc_date(voucher.date);
    bill["docNo"] = voucher.voucher_number;
    bill["docType"] = "INV";
    // The books keep no street address for the company: the bill carries
    // its state as the place and no address line of its own making.
    bill["fromAddr1"] = "";
    bill["fromGstin"] = std::string(trimmed(company.gstin));
    bill["fromPincode"] = *from_pin;
    bill["fromPlace"] = company.state;
    bill["fromStateCode"] = *from_code;
    bill["fromTrdName"] = company.name;
    bill["igstValue"] = s.igst().rupees();
    bill["itemList"] = std::move(items);
    bill["sgstValue"] = s.sgst().rupees();
    bill["subSupplyType"] = "1";
    bill["supplyType"] = "O";
    bill["toAddr1"] = std::string(trimmed(*party->address));
    // A buyer who is not registered has no GSTIN to give, so "URP" takes its place.
    bill["toGstin"] = s.registered_party() ? s.party_gstin : std::string("URP");
    bill["toPincode"] = *to_pin;
    // The party's stored state wins; without one the name is looked up from the place of supply,
    // and an unknown code leaves the place empty.
    bill["toPlace"] = party->state.value_or(std::string(gst_state_name(s.place_of_supply).value_or("")));
    bill["toStateCode"] = *to_code;
    bill["toTrdName"] = party->name;
    bill["totInvValue"] = s.invoice_value.rupees();
    bill["totalValue"] = s.taxable().rupees();
    // Written as text, unlike the PIN and state codes, which go in as numbers.
    bill["transDistance"] = std::to_string(*transport.distance);
    bill["transDocNo"] = transport.trans_doc_no;
    bill["transMode"] = "1";
    bill["transporterId"] = transport.transporter_id;
    bill["transporterName"] = transport.transporter_name;
    bill["userGstin"] = std::string(trimmed(company.gstin));
    bill["vehicleNo"] = transport.vehicle_no;
    bill["vehicleType"] = "R";

    out.document = JsonValue::object();
    // The layout wants a list even for a single bill. `bill` is moved into it and must not be read
    // afterwards.
    out.document["billLists"] = JsonValue::array({std::move(bill)});
    out.document["version"] = std::string(kEwayBillVersion);
    return out;
}

}  // namespace zelvora
