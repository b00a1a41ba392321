/*
 * Builds a fixed demo receipt as one byte string, mixing printer commands with text, for either of
 * two paper widths. The item amounts are computed from a small table, summed, taxed and totalled,
 * so the printed figures agree with each other. Only the heading and the date come from the
 * caller.
 */
#include "server/escpos_receipt.h"

#include <initializer_list>

#include "models/money.h"

namespace zelvora {

namespace {

constexpr const char* kUpiPayee = "zelvorapay@okhdfc";
// Intra-state sale: the tax is split into CGST and SGST halves.
constexpr double kGstRate = 18.0;

struct DemoLine {
    const char* short_name;  // 58 mm paper
    const char* name;
    int qty;
    Money rate;
};

const DemoLine kLines[] = {
    {"Basmati Rice 10k", "Basmati Rice Premium 10kg", 2, Money::from_paise(180000)},
    {"Ornvale Oil 5L", "Ornvale Brivane Oil 5L", 1, Money::from_paise(85000)},
};

// Pads but never cuts: a text longer than its column pushes the rest of the row to the right.
// Width is counted in bytes, which equals columns only for ASCII text such as the table's names.
std::string pad_right(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string pad_left(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Whole rupees where the narrow paper has no room for paise.
std::string narrow_amount(Money m) {
    // 180000 paise prints as "1800"; an amount with odd paise keeps its full form.
    if (m.paise() % 100 == 0) return std::to_string(m.paise() / 100);
    return m.to_string();
}

}  // namespace

std::string escpos_demo_receipt(const Company& company, bool narrow, Date day) {
    const std::size_t width = narrow ? 32 : 48;
    const std::string rule = std::string(width, '-') + "\n";
    std::string out;
    // Commands go in byte by byte because several contain 0x00, which would end a C string literal
    // early.
    auto bytes = [&out](std::initializer_list<unsigned char> list) {
        for (unsigned char b : list) out += static_cast<char>(b);
    };

    bytes({0x1B, 0x40});              // initialise
    bytes({0x1B, 0x61, 0x01});        // centre
    bytes({0x1D, 0x21, 0x11});        // double width and height
    out += company.name + "\n";
    // Size and alignment stay in force until changed, so each enlarged line is followed by a
    // reset.
    bytes({0x1D, 0x21, 0x00});        // normal size
    out += "GSTIN: " + company.gstin + "\n";
    out += "State: " + company.state + " (" + company.state_code + ")\n";
    out += rule;
    out += "TAX INVOICE / POS RECEIPT\n";
    out += rule;
    bytes({0x1B, 0x61, 0x00});        // left
    out += "Date: " + day.iso() + "  VCH: POS-001\n";
    out += "Customer: Dhanvek Stores Delhi\n";
    out += rule;
    out += narrow ? "ITEM             QTY  RATE   AMT\n" : "ITEM DESCRIPTION          QTY   RATE      TOTAL\n";
    Money subtotal;
    for (const DemoLine& line : kLines) {
        const Money amount = line.rate * line.qty;
        subtotal += amount;
        const std::string qty = std::to_string(line.qty);
        // The column widths must add up to the paper's: 17+3+6+6 = 32 here, 26+3+10+9 = 48 in the
        // other branch.
        if (narrow)
            out += pad_right(line.short_name, 17) + pad_left(qty, 3) + pad_left(narrow_amount(line.rate), 6) +
                   pad_left(narrow_amount(amount), 6) + "\n";
        else
            out += pad_right(line.name, 26) + pad_left(qty, 3) + pad_left(line.rate.to_string(), 10) +
                   pad_left(amount.to_string(), 9) + "\n";
    }
    // Two bags at 1800 and one tin at 850 give 4450.00; 18% is 801.00, so each half is 400.50 and
    // the total 5251.00. Adding the printed halves, not the undivided tax, keeps the total equal
    // to the lines above it.
    const auto [cgst, sgst] = subtotal.percent(kGstRate).halves();
    const Money total = subtotal + cgst + sgst;
    out += rule;
    bytes({0x1B, 0x61, 0x02});        // right
    out += "Subtotal: INR " + subtotal.to_string() + "\n";
    out += "CGST (9%): INR " + cgst.to_string() + "\n";
    out += "SGST (9%): INR " + sgst.to_string() + "\n";
    bytes({0x1D, 0x21, 0x01});        // double height
    out += "GRAND TOTAL: INR " + total.to_string() + "\n";
    bytes({0x1D, 0x21, 0x00});        // normal size
    bytes({0x1B, 0x61, 0x01});        // centre
    out += "\nScan to Pay with UPI / GPay / PhonePe\n";
    out += std::string("upi://pay?pa=") + kUpiPayee + "&am=" + total.to_string() + "&cu=INR\n";
    out += "\nThank You! Visit Again\n";
    out += "Powered by Zelvora\n\n\n\n";
    bytes({0x1D, 0x56, 0x42, 0x00});  // feed and partial cut
    bytes({0x1B, 0x70, 0x00, 0x19, 0xFA});  // cash drawer pulse
    return out;
}

}  // namespace zelvora
