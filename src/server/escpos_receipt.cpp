/*
 * Builds the byte stream of a sample receipt for an ESC/POS printer, mixing plain text with
 * control commands. Only the heading comes from the company; the date, customer, items and amounts
 * are fixed. Alignment and size commands stay in force until the next one replaces them, so the
 * order of the appends is the layout.
 */
#include "server/escpos_receipt.h"

namespace zelvora {

namespace {

constexpr const char* kUpiPayee = "zelvorapay@okhdfc";

}  // namespace

std::string escpos_demo_receipt(const Company& company, bool narrow) {
    // Characters per line at normal size; the rules and the item table are laid out for it.
    const std::size_t width = narrow ? 32 : 48;
    const std::string rule = std::string(width, '-') + "\n";
    std::string out;
    // Commands go in as byte lists because several contain 0x00, which would end a C string early.
    auto bytes = [&out](std::initializer_list<unsigned char> list) {
        for (unsigned char b : list) out += static_cast<char>(b);
    };

    bytes({0x1B, 0x40});              // initialise
    bytes({0x1B, 0x61, 0x01});        // centre
    bytes({0x1D, 0x21, 0x11});        // double width and height
    out += company.name + "\n";
    bytes({0x1D, 0x21, 0x00});        // normal size
    out += "GSTIN: " + company.gstin + "\n";
    out += "State: " + company.state + " (" + company.state_code + ")\n";
    out += rule;
    out += "TAX INVOICE / POS RECEIPT\n";
    out += rule;
    bytes({0x1B, 0x61, 0x00});        // left
    out += "Date: 2026-10-14  VCH: POS-001\n";
    out += "Customer: Dhanvek Stores Delhi\n";
    out += rule;
    if (narrow) {
        out += "ITEM             QTY  RATE   AMT\n";
        out += "Basmati Rice 10k   2  1800  3600\n";
        out += "Ornvale Oil 5L     1   850   850\n";
    } else {
        out += "ITEM DESCRIPTION          QTY   RATE      TOTAL\n";
        out += "Basmati Rice Premium 10kg   2   1800.00  3600.00\n";
        out += "Ornvale Brivane Oil 5L      1    850.00   850.00\n";
    }
    out += rule;
    bytes({0x1B, 0x61, 0x02});        // right
    // 3600 + 850 = 4450; 9% of that is 400.50, taken twice, giving 5251.00. The payment link below
    // repeats the total, so these literals must change together.
    out += "Subtotal: INR 4450.00\n";
    out += "CGST (9%): INR 400.50\n";
    out += "SGST (9%): INR 400.50\n";
    bytes({0x1D, 0x21, 0x01});        // double height
    out += "GRAND TOTAL: INR 5251.00\n";
    bytes({0x1D, 0x21, 0x00});        // normal size
    bytes({0x1B, 0x61, 0x01});        // centre
    out += "\nScan to Pay with UPI / GPay / PhonePe\n";
    out += std::string("upi://pay?pa=") + kUpiPayee + "&am=5251.00&cu=INR\n";
    out += "\nThank You! Visit Again\n";
    out += "Powered by Zelvora\n\n\n\n";
    bytes({0x1D, 0x56, 0x42, 0x00});  // feed and partial cut
    bytes({0x1B, 0x70, 0x00, 0x19, 0xFA});  // cash drawer pulse
    return out;
}

}  // namespace zelvora
