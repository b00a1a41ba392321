#pragma once
// Scan of a TallyPrime company data folder. The proprietary formats are not
// parsed: the company, manager and transaction files are read as bytes, the
// runs of readable text stored as 16-bit little-endian characters are picked
// out, and those strings are classified with fixed word lists into the
// company's name, state and PIN code, ledger names and sales vouchers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/json.h"
#include "models/result.h"

namespace zelvora {

class Database;

// Stateless: every operation is a plain function of its arguments.
class TallyBinaryEngine {
public:
    // Most vouchers one scan stores.
    static constexpr std::size_t kVoucherCap = 200;
    // Most bytes read from one file; the readable text sits near the start
    // and the voucher cap bounds the useful part anyway.
    static constexpr std::size_t kFileReadLimit = 64u * 1024u * 1024u;

    // Scans the folder at `path` into the company. Returns the summary
    // object {company_name, ledgers_imported, pincode, state, status,
    // success, vouchers_imported} or an error text for a path that is no
    // folder or a folder without Tally data files.
    static Result<JsonValue> import_from_folder(Database& db, int64_t company_id, const std::string& path);

    // The runs of at least 4 printable ASCII characters stored as UTF-16LE
    // (each followed by a zero byte), in file order.
    static std::vector<std::string> extract_utf16_strings(std::string_view bytes);
};

namespace tally_binary {

// Removes leading characters that are not ASCII letters or digits.
std::string_view start_trim(std::string_view s);
// start_trim, then white space removed from both ends.
std::string_view full_trim(std::string_view s);
// A plain decimal number (optional sign, digits, fraction, exponent)
// filling the whole text.
std::optional<double> parse_decimal(std::string_view text);

// Reads at most `limit` bytes of a regular file, opened once without
// blocking (a FIFO or device named like a data file is refused).
Result<std::string> read_regular_file(const std::string& path, std::size_t limit);

}  // namespace tally_binary
}  // namespace zelvora
