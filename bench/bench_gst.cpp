// GST returns over a 100k-voucher book. The baseline is the plain voucher
// list read of the same 1000-voucher window that both returns look at.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "db/database.h"
#include "gst/gst_engine.h"

namespace {

using namespace zelvora;

constexpr int kVouchers = 100000;

// A book of kVouchers vouchers of company 1: half sales (some to a
// registered buyer, some large inter-state, most small), purchases, notes,
// receipts and payments, each with its ledger legs and most with an item
// line. Written straight into the tables in one transaction so that the
// set-up takes seconds, not the minutes of 100k separate postings.
class Book {
public:
    Book() {
        dir_ = std::filesystem::temp_directory_path() / ("zelvora-bench-gst-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        auto opened = Database::open((dir_ / "books.sqlite").string());
        if (!opened.ok()) {
            std::fprintf(stderr, "open failed: %s\n", opened.error().c_str());
            std::abort();
        }
        db_ = *opened;
        fill();
    }
    ~Book() {
        db_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Database& db() { return *db_; }

private:
    int64_t ledger(const std::string& name) {
        auto it = ledgers_.find(name);
        if (it == ledgers_.end()) {
            std::fprintf(stderr, "no ledger %s\n", name.c_str());
            std::abort();
        }
        return it->second;
    }

    void fill() {
        auto groups = db_->get_groups(1);
        auto units = db_->get_units(1);
        if (!groups.ok() || !units.ok() || units->empty()) std::abort();
        std::map<std::string, int64_t> group;
        for (const auto& g : *groups) group[g.name] = g.id;

        auto add_ledger = [&](const char* name, const char* grp, std::optional<std::string> gstin, const char* state) {
            Ledger l;
            l.company_id = 1;
            l.name = name;
            l.group_id = group.at(grp);
            l.gstin = std::move(gstin);
            l.state_code = state;
            l.registration_type = "Regular";
            if (!db_->create_ledger(l).ok()) std::abort();
        };
        add_ledger("Korvath Traders", "Sundry Debtors", "29ABCDE1234F1Z5", "29");
        add_ledger("Meruvan Exports", "Sundry Debtors", "33MMMMM1234M1Z5", "33");
        add_ledger("Dhanvek Sales Corp", "Sundry Debtors", std::nullopt, "32");
        auto all = db_->get_ledgers(1);
        if (!all.ok()) std::abort();
        for (const auto& l : *all) ledgers_[l.name] = l.id;

        std::vector<int64_t> items;
        const double rates[] = {5.0, 12.0, 18.0, 28.0};
        for (int i = 0; i < 20; ++i) {
            StockItem s;
            s.company_id = 1;
            s.name = "Bench Item " + std::to_string(i);
            s.unit_id = units->front().id;
            s.hsn_sac = std::to_string(8400 + i);
            s.taxability = "Taxable";
            s.gst_rate = rates[i % 4];
            auto id = db_->create_stock_item(s);
            if (!id.ok()) std::abort();
            items.push_back(*id);
        }

        const int64_t cash = ledger("Cash"), sales = ledger("Sales Account (18% GST)"),
                      purchase = ledger("Purchase Account (18% GST)"), cgst = ledger("CGST"), sgst = ledger("SGST"),
                      igst = ledger("IGST"), bank = ledger("State Bank of India"),
                      korvath = ledger("Korvath Traders"), meruvan = ledger("Meruvan Exports"),
                      dhanvek = ledger("Dhanvek Sales Corp"), torvane = ledger("Torvane India Limited");

        bool ok = db_->with_connection([&](sqlite3* c) {
            sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt *v = nullptr, *e = nullptr, *l = nullptr;
            sqlite3_prepare_v2(c,
                               "INSERT INTO vouchers(company_id, voucher_type, voucher_number, date, party_ledger_id, "
                               "narration, place_of_supply, is_invoice, total_amount) VALUES(1,?1,?2,?3,?4,?5,?6,1,?7)",
                               -1, &v, nullptr);
            sqlite3_prepare_v2(c,
                               "INSERT INTO voucher_entries(voucher_id, ledger_id, amount, is_debit, bill_ref_type) "
                               "VALUES(?1,?2,?3,?4,'New Ref')",
                               -1, &e, nullptr);
            sqlite3_prepare_v2(c,
                               "INSERT INTO inventory_entries(voucher_id, stock_item_id, quantity, rate, amount, "
                               "discount_pct) VALUES(?1,?2,?3,?4,?5,0)",
                               -1, &l, nullptr);
            bool good = v && e && l;
            auto leg = [&](int64_t vid, int64_t led, double amt, bool dr) {
                sqlite3_bind_int64(e, 1, vid);
                sqlite3_bind_int64(e, 2, led);
                sqlite3_bind_double(e, 3, amt);
                sqlite3_bind_int(e, 4, dr ? 1 : 0);
                good = good && sqlite3_step(e) == SQLITE_DONE;
                sqlite3_reset(e);
            };
            for (int i = 0; good && i < kVouchers; ++i) {
                const int kind = i % 20;
                const char* type = kind < 10 ? "Sales" : kind < 14 ? "Purchase" : kind == 14 ? "Credit Note"
                                 : kind == 15 ? "Debit Note" : kind < 18 ? "Receipt" : "Payment";
                const double value = 100.0 * (1 + (i * 7919) % 500) + (kind == 1 ? 150000.0 : 0.0);
                const bool inter = kind == 1 || kind == 2 || kind == 11;
                const double tax = value * 0.18;
                int64_t party = kind == 0 ? korvath : kind == 1 ? dhanvek : kind == 2 ? meruvan
                              : kind < 10 ? cash : kind < 14 || kind == 15 ? torvane : kind == 14 ? korvath : bank;
                char number[32], date[16];
                std::snprintf(number, sizeof number, "B-%06d", i);
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2025 + (i / 50000), 1 + (i / 4200) % 12,
                              1 + i % 28);
                sqlite3_bind_text(v, 1, type, -1, SQLITE_STATIC);
                sqlite3_bind_text(v, 2, number, -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(v, 3, date, -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(v, 4, party);
                if (kind == 13) sqlite3_bind_text(v, 5, "Blocked ITC", -1, SQLITE_STATIC);
                else sqlite3_bind_null(v, 5);
                if (kind < 10) sqlite3_bind_text(v, 6, inter ? "29" : "07", -1, SQLITE_STATIC);
                else sqlite3_bind_null(v, 6);
                sqlite3_bind_double(v, 7, value + tax);
                good = sqlite3_step(v) == SQLITE_DONE;
                sqlite3_reset(v);
                sqlite3_clear_bindings(v);
                const int64_t vid = sqlite3_last_insert_rowid(c);
                const bool outward = kind < 10 || kind == 14;
                const bool inward = (kind >= 10 && kind < 14) || kind == 15;
                if (outward || inward) {
                    const bool party_debit = kind < 10 || kind == 15;
                    leg(vid, party, value + tax, party_debit);
                    leg(vid, outward ? sales : purchase, value, !party_debit);
                    if (inter) {
                        leg(vid, igst, tax, !party_debit);
                    } else {
                        leg(vid, cgst, tax / 2, !party_debit);
                        leg(vid, sgst, tax / 2, !party_debit);
                    }
                    sqlite3_bind_int64(l, 1, vid);
                    sqlite3_bind_int64(l, 2, items[static_cast<size_t>(i) % items.size()]);
                    sqlite3_bind_double(l, 3, 1.0 + i % 9);
                    sqlite3_bind_double(l, 4, value / (1.0 + i % 9));
                    sqlite3_bind_double(l, 5, value);
                    good = good && sqlite3_step(l) == SQLITE_DONE;
                    sqlite3_reset(l);
                } else {
                    leg(vid, cash, value, kind < 18);
                    leg(vid, party, value, kind >= 18);
                }
            }
            sqlite3_finalize(v);
            sqlite3_finalize(e);
            sqlite3_finalize(l);
            return good && sqlite3_exec(c, good ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
        });
        if (!ok) {
            std::fprintf(stderr, "book generation failed\n");
            std::abort();
        }
    }

    std::filesystem::path dir_;
    std::shared_ptr<Database> db_;
    std::map<std::string, int64_t> ledgers_;
};

Book& book() {
    static Book b;
    return b;
}

void BM_VoucherListWindow(benchmark::State& state) {
    auto& db = book().db();
    for (auto _ : state) {
        auto r = db.get_vouchers(1, kGstVoucherWindow);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
}

void BM_Gstr1(benchmark::State& state) {
    auto& db = book().db();
    for (auto _ : state) {
        auto r = GstEngine::generate_gstr1(db, 1);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        auto text = to_json(*r);
        benchmark::DoNotOptimize(text);
    }
}

void BM_Gstr1Download(benchmark::State& state) {
    auto& db = book().db();
    for (auto _ : state) {
        auto r = GstEngine::generate_gstr1(db, 1);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        auto text = to_json_pretty(*r);
        benchmark::DoNotOptimize(text);
    }
}

void BM_Gstr3b(benchmark::State& state) {
    auto& db = book().db();
    for (auto _ : state) {
        auto r = GstEngine::generate_gstr3b(db, 1);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        auto text = dump_json(*r);
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK(BM_VoucherListWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gstr1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gstr1Download)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gstr3b)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
