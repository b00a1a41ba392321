#pragma once
// Big, realistic books for the benchmarks: the sample company (company 1)
// filled with thousands of parties and stock items and any number of
// vouchers spread over several financial years, written straight into the
// tables in one transaction (seconds, where posting one by one would take
// minutes).
//
// The vouchers look like a trading firm's: sales and purchases with item
// lines and CGST+SGST (same state) or IGST (other states) legs, receipts
// and payments against bills or on account, journals, contras, notes and
// orders. Every voucher balances. The same seed gives the same books.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"
#include "models/result.h"

namespace zelvora::bench {

struct BookShape {
    int ledgers = 2000;      // added to the sample ledgers: parties, sales, expenses, banks
    int stock_items = 2000;  // added to the sample items
    int years = 3;           // financial years of vouchers, ending with the company's current year
    uint32_t seed = 20261014;
};

struct GeneratedBooks {
    int64_t company_id = 1;
    int64_t vouchers = 0;
    int64_t entries = 0;
    int64_t inventory_lines = 0;
    int64_t ledgers = 0;      // ledgers of the company after generation
    int64_t stock_items = 0;  // stock items of the company after generation
};

// Fills company 1 of a freshly opened books file.
Result<GeneratedBooks> generate_books(Database& db, int vouchers, const BookShape& shape = {});

// A generated books file in a temp folder of its own (named after `name`
// and the process), removed with it. A failure to open or fill the books
// ends the run: no figure would mean anything.
class GeneratedBook {
public:
    GeneratedBook(const std::string& name, int vouchers, const BookShape& shape = {});
    ~GeneratedBook();
    GeneratedBook(const GeneratedBook&) = delete;
    GeneratedBook& operator=(const GeneratedBook&) = delete;
    Database& db() { return *db_; }

private:
    std::filesystem::path dir_;
    std::shared_ptr<Database> db_;
};

}  // namespace zelvora::bench
