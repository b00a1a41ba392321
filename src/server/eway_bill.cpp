/*
 * Turns a request target, a voucher, its company and an optional party ledger into the e-way bill
 * JSON. The query is read first into an EwayTransport, whose defaults stay wherever a parameter is
 * missing or unusable. The builder then compares the two state codes, which decides whether tax is
 * split into CGST and SGST or booked as IGST, and adds up item lines and totals under that one
 * choice. Gaps in the stored data are filled with fallbacks instead of stopping the bill.
 */
#include "server/eway_bill.h"

#include "models/money.h"
#include "platform/utf8.h"
#include "server/params.h"

namespace zelvora {

namespace {

constexpr int64_t kDefaultStateCode = 7;
constexpr int64_t kDefaultPincode = 110006;
constexpr int64_t kDefaultHsn = 1006;
// For the single line made up when a voucher has no inventory; kDefaultHsn is for inventory lines
// without a usable code.
constexpr int64_t kServiceHsn = 9983;
constexpr double kDefaultGstRate = 18.0;

// The code points of the Unicode White_Space property. Zero-width characters such as U+200B are
// not among them, so they count as content.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The character at text[pos]: its byte length and code point. A byte that
// starts no well-formed sequence counts as one character of its own.
std::size_t char_at(std::string_view text, std::size_t pos, char32_t& c) {
    const std::size_t n = platform::utf8_sequence_length(text, pos, &c);
    if (n > 0) return n;
    // U+FFFD is not white space, so a malformed byte makes a text non-blank and is never trimmed.
    // The length of 1 keeps the loops of the callers moving.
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
    // Empty text gets here too and counts as blank.
    return true;
}

// The result is a view into `text` and lives no longer than it does.
std::string_view trimmed(std::string_view text) {
    char32_t c;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = char_at(text, begin, c);
        if (!is_white_space(c)) break;
        begin += n;
    }
    // UTF-8 is decoded forwards only, so the end is found by scanning on and remembering where the
    // last non-white character stopped. Inner blanks stay, and all-blank text gives an empty view.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        const std::size_t n = char_at(text, i, c);
        i += n;
        if (!is_white_space(c)) end = i;
    }
    return text.substr(begin, end - begin);
}

// Length in characters, not bytes: a GSTIN holding a stray non-ASCII letter
// must not reach fifteen on its byte count.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    char32_t c;
    for (std::size_t i = 0; i < text.size(); i += char_at(text, i, c)) ++count;
    return count;
}

// The value after "name=" up to "&", the end, or a second "name=".
std::optional<std::string_view> raw_param(std::string_view target, std::string_view key) {
    const auto at = target.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = target.substr(at + key.size());
    rest = rest.substr(0, rest.find(key));
    return rest.substr(0, rest.find('&'));
}

// The value is cut out before it is decoded, so an ampersand that appears only through decoding
// stays part of it. Blanks around a non-blank value are kept.
std::optional<std::string> decoded_text_param(std::string_view target, std::string_view key) {
    auto raw = raw_param(target, key);
    if (!raw) return std::nullopt;
    std::string value = decode_param(*raw);
    if (is_blank(value)) return std::nullopt;
    return value;
}

// Absent text and text that does not parse both give nullopt, so a caller needs just one fallback.
std::optional<int64_t> int_of(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return parse_int64(*text);
}

int64_t state_code_of(const Company& company) {
    return parse_int64(company.state_code).value_or(kDefaultStateCode);
}

JsonValue item(double cgst, int64_t hsn, double igst, int64_t item_no, const char* desc, const std::string& name,
               double quantity, double taxable) {
    JsonValue out = JsonValue::object();
    out["cessRate"] = 0.0;
    out["cgstRate"] = cgst;
    out["hsnCode"] = hsn;
    out["igstRate"] = igst;
    out["itemNo"] = item_no;
    out["productDesc"] = desc;
    out["productName"] = name;
    out["qtyUnit"] = "NOS";
    out["quantity"] = quantity;
    // SGST has the same rate as CGST, so one argument serves both.
    out["sgstRate"] = cgst;
    out["taxableAmount"] = taxable;
    return out;
}

}  // namespace

EwayTransport eway_transport_from_target(std::string_view target) {
    EwayTransport t;
    if (auto raw = raw_param(target, "id="))
        if (auto id = parse_int64(*raw)) t.voucher_id = *id;
    if (auto v = decoded_text_param(target, "vehicle_no=")) t.vehicle_no = *v;
    if (auto v = decoded_text_param(target, "transporter_name=")) t.transporter_name = *v;
    if (auto v = decoded_text_param(target, "transporter_id=")) t.transporter_id = *v;
    // Needs voucher_id to be set already, since the default is built from it: id 42 gives "LR-42",
    // and no usable id gives "LR-1".
    if (auto v = decoded_text_param(target, "trans_doc_no="))
        t.trans_doc_no = *v;
    else
        t.trans_doc_no = "LR-" + std::to_string(t.voucher_id);
    if (auto raw = raw_param(target, "trans_distance="))
        if (auto d = parse_int64(*raw)) t.distance = *d;
    return t;
}

std::string eway_doc_date(std::string_view date) {
    auto digits = [](std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    // The length is tested first, so the fixed positions below exist. Only the shape is checked,
    // not whether month and day are in range.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::string(date);
    const auto year = date.substr(0, 4), month = date.substr(5, 2), day = date.substr(8, 2);
    if (!digits(year) || !digits(month) || !digits(day)) return std::string(date);
    return std::string(day) + "/" + std::string(month) + "/" + std::string(year);
}

JsonValue build_eway_bill(const Voucher& voucher, const Company& company, const std::optional<Ledger>& party,
                          const EwayTransport& transport) {
    const int64_t from_code = state_code_of(company);
    // Without a party, or without a usable state code for it, the supply counts as being within
    // the company's own state.
    int64_t to_code = from_code;
    if (party)
        if (auto code = int_of(party->state_code)) to_code = *code;
    const bool intra = from_code == to_code;

    double taxable_total = 0, cgst_total = 0, sgst_total = 0, igst_total = 0;
    JsonValue items = JsonValue::array();
    if (!voucher.inventory.empty()) {
        for (const InventoryEntry& line : voucher.inventory) {
            const double rate = line.gst_rate.value_or(kDefaultGstRate);
            // Here the amount excludes tax: 250 at 5% gives 12.50, booked as 6.25 CGST and 6.25
            // SGST, or as 12.50 IGST. The tax is rounded per line, its halves only once they are
            // summed.
            const double tax = round2(rate / 100.0 * line.amount);
            taxable_total += line.amount;
            if (intra) {
                cgst_total += tax / 2;
                sgst_total += tax / 2;
            } else {
                igst_total += tax;
            }
            items.push_back(item(intra ? rate / 2 : 0.0, int_of(line.hsn_sac).value_or(kDefaultHsn),
                                 intra ? 0.0 : rate, line.stock_item_id, "Standard Goods",
                                 line.item_name.value_or("Item"), line.quantity, line.amount));
        }
    } else {
        // Without inventory lines the voucher total is taken to include 18% tax, which is worked
        // back out: 1180 gives 180 tax and 1000 taxable.
        const double tax = round2(voucher.total_amount * 0.18 / 1.18);
        // A negative total would otherwise give a negative taxable amount.
        const double taxable = std::max(voucher.total_amount - tax, 0.0);
        taxable_total = taxable;
        if (intra) {
            cgst_total = tax / 2;
            sgst_total = tax / 2;
        } else {
            igst_total = tax;
        }
        // The rates written here must agree with the 18% used to extract the tax above.
        items.push_back(item(intra ? 9.0 : 0.0, kServiceHsn, intra ? 0.0 : 18.0, 1, "Standard Supply",
                             "Commercial Goods/Services", 1.0, taxable));
    }

    const std::string company_hub = "Commercial Hub, " + company.state;
    // Also stands in for the party's pincode further down.
    const int64_t from_pin = parse_int64(company.pincode).value_or(kDefaultPincode);

    JsonValue bill = JsonValue::object();
    bill["actFromStateCode"] = from_code;
    bill["actToStateCode"] = to_code;
    bill["cessValue"] = 0.0;
    bill["cgstValue"] = round2(cgst_total);
    bill["docDate"] = eway_doc_date(voucher.date);
    bill["docNo"] = voucher.voucher_number;
    bill["docType"] = "INV";
    bill["fromAddr1"] = company_hub;
    bill["fromGstin"] = company.gstin;
    bill["fromPincode"] = from_pin;
    bill["fromPlace"] = company.state;
    bill["fromStateCode"] = from_code;
    bill["fromTrdName"] = company.name;
    bill["igstValue"] = round2(igst_total);
    // `items` is empty after this, so lines must be added before.
    bill["itemList"] = std::move(items);
    bill["sgstValue"] = round2(sgst_total);
    bill["subSupplyType"] = "1";
    bill["supplyType"] = "O";
    // The party's own address comes first, then one made from its state, then the company's.
    if (party && party->address && !is_blank(*party->address))
        bill["toAddr1"] = *party->address;
    else if (party && party->state)
        bill["toAddr1"] = "Commercial Hub, " + *party->state;
    else
        bill["toAddr1"] = company_hub;
    // Trimming serves the length test alone; a GSTIN that passes is written as stored.
    bill["toGstin"] =
        party && party->gstin && char_count(trimmed(*party->gstin)) >= 15 ? *party->gstin : std::string("URP");
    bill["toPincode"] = party ? int_of(party->pincode).value_or(from_pin) : from_pin;
    bill["toPlace"] = party && party->state ? *party->state : company.state;
    bill["toStateCode"] = to_code;
    if (party)
        bill["toTrdName"] = party->name;
    else
        bill["toTrdName"] = voucher.party_ledger_name.value_or("Customer");
    // Copied from the voucher, not summed from the taxable and tax totals.
    bill["totInvValue"] = voucher.total_amount;
    bill["totalValue"] = round2(taxable_total);
    // Written as text, unlike the numeric codes and pincodes.
    bill["transDistance"] = std::to_string(transport.distance);
    bill["transDocNo"] = transport.trans_doc_no;
    bill["transMode"] = "1";
    bill["transporterId"] = transport.transporter_id;
    bill["transporterName"] = transport.transporter_name;
    bill["userGstin"] = company.gstin;
    bill["vehicleNo"] = transport.vehicle_no;
    bill["vehicleType"] = "R";

    JsonValue doc = JsonValue::object();
    doc["billLists"] = JsonValue::array({std::move(bill)});
    doc["version"] = std::string(kEwayBillVersion);
    return doc;
}

}  // namespace zelvora
