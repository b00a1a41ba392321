// Writes a big generated book into a books file for the browser benchmark:
//   zelvora_bench_book OUT.sqlite [VOUCHERS] [LEDGERS] [ITEMS] [YEARS]
// The file is the program's own books file (data/zelvora.sqlite), so the
// real executable opens it as it would a shop's books.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/database.h"
#include "support/book_generator.h"

int main(int argc, char** argv) {
    using namespace zelvora;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.sqlite [VOUCHERS] [LEDGERS] [ITEMS] [YEARS]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const int vouchers = argc > 2 ? std::atoi(argv[2]) : 100000;
    bench::BookShape shape;
    shape.ledgers = argc > 3 ? std::atoi(argv[3]) : 2000;
    shape.stock_items = argc > 4 ? std::atoi(argv[4]) : 200;
    shape.years = argc > 5 ? std::atoi(argv[5]) : 3;

    std::error_code ec;
    std::filesystem::remove(out, ec);
    auto opened = Database::open(out);
    if (!opened.ok()) {
        std::fprintf(stderr, "open failed: %s\n", opened.error().c_str());
        return 1;
    }
    auto made = bench::generate_books(**opened, vouchers, shape);
    if (!made.ok()) {
        std::fprintf(stderr, "generation failed: %s\n", made.error().c_str());
        return 1;
    }
    std::printf("%lld vouchers, %lld entries, %lld item lines, %lld ledgers, %lld items\n",
                static_cast<long long>(made->vouchers), static_cast<long long>(made->entries),
                static_cast<long long>(made->inventory_lines), static_cast<long long>(made->ledgers),
                static_cast<long long>(made->stock_items));
    return 0;
}
