#pragma once
// Small reads the server makes before it acts on a request: does the company
// it names exist, which company owns the voucher or bank entry it addresses,
// and what the books file really is (engine version, page size, journal).
#include <cstdint>
#include <optional>
#include <string>

#include "models/result.h"

namespace zelvora {

class Database;

Result<bool> company_exists(Database& db, int64_t company_id);
// The company of a voucher; nothing when no voucher has the id.
Result<std::optional<int64_t>> voucher_company(Database& db, int64_t voucher_id);
// The company of a voucher's ledger line; nothing when no line has the id.
Result<std::optional<int64_t>> entry_company(Database& db, int64_t entry_id);

struct StorageFacts {
    std::string sqlite_version;  // of the library the books are opened with
    int64_t page_size = 0;       // bytes
    std::string journal_mode;    // as SQLite names it: "wal", "delete", ...
};
Result<StorageFacts> storage_facts(Database& db);

}  // namespace zelvora
