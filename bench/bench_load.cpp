// The API server as its users load it: 16 keep-alive connections for 30 s
// on loopback, three reads (ledgers, day book, side-panel figures, trial
// balance, dashboard) for every voucher posted. Reports requests/s and p99
// latency, and checks what a user would notice: no error replies, no voucher
// lost (every confirmed post is in the books), and a resident set that stays
// flat once warmed up. The baseline is the same mix answered in-process on
// one thread (routing, books, JSON, no sockets) for 5 s before the load: the
// ceiling of a server that handles one request at a time, on books that have
// not yet grown by the load's posts.
//
// The second run puts the same load beside a stream of large Tally imports
// (120 000 vouchers, some 55 MB, a document) and two connections that only
// make small reads (the company list, the ledgers): it reports the p99 of
// those small reads against their own p50 on the idle server, and checks
// that no reply is an error, no post is lost and every import reply counts
// exactly the vouchers that reached the books.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "models/json.h"
#include "platform/process.h"
#include "server/http_server.h"
#include "server/routes.h"
#include "support/loopback_server.h"
#include "tally_xml/port9000_state.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kConnections = 16;
constexpr auto kDuration = std::chrono::seconds(30);
// Must stay shorter than kDuration: the reference for memory growth is the first sample taken
// after the warm-up. With 5 s of 30 s, growth is watched for the last 25 s.
constexpr auto kWarmUp = std::chrono::seconds(5);
constexpr auto kBaselineDuration = std::chrono::seconds(5);
// Growth of the resident set after warm-up that still counts as flat: the
// books file grows with every post, and SQLite's page cache with it, up to
// its own bound.
constexpr long kFlatRssGrowthKb = 16 * 1024;

constexpr int kSmallReaders = 2;
constexpr int kImportVouchers = 120000;
constexpr int kImportDocuments = 1;
// The p99 that a small read must keep beside an import.
constexpr double kSmallReadTargetUs = 20000;

const char* const kSmallReads[] = {"/api/companies", "/api/ledgers"};

// The order matters to the baseline: mean_us holds its read times in this order, and BM_MixedLoad
// takes the printed names from here by the same index.
const char* const kReads[] = {"/api/ledgers", "/api/reports/daybook?limit=50", "/api/company/stats",
                              "/api/reports/trial-balance", "/api/reports/dashboard"};

// Reads the resident set of this whole process, so the clients and their recorded latencies count
// as well as the server. Where /proc/self/status cannot be opened, the loop does not run and the
// result is -1.
long rss_kb() {
    std::ifstream in("/proc/self/status");
    // A line such as "VmRSS:   51200 kB" gives 51200: the first six characters are cut off, and
    // stol skips the blanks and stops at the unit.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A fresh set of books in a temporary directory of its own, deleted with the object. A Server made
// from it shares the database, so declare the Server after the Books: it is then destroyed first.
struct Books {
    std::filesystem::path dir;
    std::shared_ptr<zelvora::Database> db;
    std::vector<int64_t> ledgers;

    Books() {
        std::string templ = (std::filesystem::temp_directory_path() / "zelvora-load-XXXXXX").string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        dir = templ;
        auto opened = zelvora::Database::open((dir / "books.sqlite").string());
        if (!opened) throw std::runtime_error(opened.error());
        db = *opened;
        auto list = db->get_ledgers(1);
        // voucher() debits one ledger and credits the next one in the list. With a single ledger
        // both sides would fall on the same one.
        if (!list || list->size() < 2) throw std::runtime_error("the sample company has too few ledgers");
        for (const auto& l : *list) ledgers.push_back(l.id);
    }
    ~Books() {
        db.reset();
        // The error_code form of remove_all does not throw, so a file that cannot be deleted does
        // not end the program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A balanced journal between two of the company's ledgers.
    std::string voucher(const std::string& number, unsigned n) const {
        // The two indexes are neighbours and wrap at the end of the list. With 10 ledgers, n = 39
        // debits index 9 and credits index 0.
        const int64_t dr = ledgers[n % ledgers.size()];
        const int64_t cr = ledgers[(n + 1) % ledgers.size()];
        // One text serves as the total and as both entries, so the voucher balances by
        // construction. Amounts run from 100.25 to 9099.25 and then repeat: n = 95 gives 195.25, n
        // = 9000 gives 100.25.
        const std::string amount = std::to_string(100 + n % 9000) + ".25";
        // The number goes into the JSON without escaping, so it must hold no quotes, backslashes
        // or control characters. The callers here build it from letters, digits and hyphens.
        return "{\"company_id\":1,\"voucher_type\":\"Journal\",\"voucher_number\":\"" + number +
               "\",\"date\":\"2026-07-01\",\"total_amount\":" + amount + ",\"entries\":[{\"ledger_id\":" +
               std::to_string(dr) + ",\"amount\":" + amount + ",\"is_debit\":true},{\"ledger_id\":" +
               std::to_string(cr) + ",\"amount\":" + amount + ",\"is_debit\":false}]}";
    }

    // How many vouchers numbered with `prefix` the books hold.
    int64_t count_numbered(const std::string& prefix) {
        return db->with_connection([&](sqlite3* conn) -> int64_t {
            sqlite3_stmt* st = nullptr;
            // Stays -1 if the statement cannot be prepared, bound or stepped. The callers subtract
            // the count from what was confirmed, so a failed query shows up as one voucher more
            // than that and fails the run instead of passing as zero lost.
            int64_t n = -1;
            // A "%" or "_" inside the prefix would act as a wildcard in LIKE. The prefixes used
            // here, "LD-" and "IX-", have neither.
            const std::string pattern = prefix + "%";
            if (sqlite3_prepare_v2(conn, "SELECT count(*) FROM vouchers WHERE voucher_number LIKE ?1", -1, &st,
                                   nullptr) == SQLITE_OK &&
                sqlite3_bind_text(st, 1, pattern.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
            // Reached on success and failure alike; sqlite3_finalize does nothing when given a
            // null statement.
            sqlite3_finalize(st);
            return n;
        });
    }
};

using zelvora::bench::KeepAliveClient;
using zelvora::bench::percentile;

// Starts the loopback server on the database of the given books. The context holds a shared
// pointer to that database, so the file stays open while the server lives, even if the Books let
// go of it.
struct Server {
    std::unique_ptr<zelvora::bench::LoopbackServer> server;
    uint16_t port = 0;

    explicit Server(Books& books) {
        // As the program does before its servers start.
        zelvora::platform::bound_allocator_pools();
        zelvora::ServerContext ctx;
        ctx.db = books.db;
        ctx.port9000 = std::make_shared<zelvora::Port9000State>();
        server = std::make_unique<zelvora::bench::LoopbackServer>(ctx);
        port = server->port();
    }
    zelvora::ServerContext& ctx() { return server->context(); }
};

struct LoadFigures {
    double per_second = 0, p50_us = 0, p99_us = 0, post_p99_us = 0;
    // lost is confirmed posts less the vouchers found, so it turns negative when the books hold
    // more than the clients saw confirmed. Both benchmarks treat a value other than zero as a
    // failure.
    long errors = 0, confirmed = 0, lost = 0;
    long rss_warm_kb = 0, rss_end_kb = 0, rss_peak_kb = 0;
};

// What runs beside the load: started with the load, told to stop with it,
// and joined before the load's figures are taken.
using Beside = std::function<void(const std::atomic<bool>& stop)>;

// Runs the client threads, a memory sampler and whatever is passed in beside for kDuration, then
// joins them all and merges their figures. Vouchers are counted after the joins, when no client
// has a post under way.
LoadFigures run_load(Books& books, Server& server, const std::vector<Beside>& beside = {}) {
    struct PerClient {
        std::vector<double> all, posts;
        long errors = 0, confirmed = 0;
        std::string first_error;
    };
    // Sized before the threads start and not resized, so the reference a client keeps to its slot
    // stays valid. A slot is written by one thread and read after the join, so it needs no lock.
    std::vector<PerClient> per(kConnections);
    std::atomic<bool> stop{false};
    // Plain variables written by the sampler thread; they may be read only after sampler.join().
    long rss_warm = -1, rss_peak = 0;

    const auto start = Clock::now();
    std::thread sampler([&] {
        while (!stop) {
            const long now = rss_kb();
            if (Clock::now() - start >= kWarmUp) {
                // The first sample at or after 5 s becomes the reference. The peak is followed
                // from the same moment, so a higher value during start-up is left out of it.
                if (rss_warm < 0) rss_warm = now;
                rss_peak = std::max(rss_peak, now);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::vector<std::thread> clients;
    for (int c = 0; c < kConnections; ++c)
        clients.emplace_back([&, c] {
            PerClient& mine = per[c];
            try {
                KeepAliveClient client(server.port);
                // stop is looked at between requests, so a request under way gets its reply and is
                // counted. In 20 turns a connection makes 5 posts and reads each of the five
                // routes 3 times; adding c to the index makes the connections start on different
                // routes.
                for (unsigned i = 0; !stop; ++i) {
                    const bool post = i % 4 == 3;
                    const auto t0 = Clock::now();
                    // Connection and turn together make the number unique within the run, which
                    // the count of lost vouchers relies on. For c = 2 and i = 3 it is "LD-2-3",
                    // with n = 3 * 31 + 2 = 95.
                    auto res = post ? client.send(http::verb::post, "/api/vouchers",
                                                  books.voucher("LD-" + std::to_string(c) + "-" + std::to_string(i),
                                                                i * 31 + c))
                                    : client.send(http::verb::get, kReads[(i + c) % std::size(kReads)]);
                    // Covers building the voucher text as well as the round trip. in_process also
                    // builds its voucher inside the timed part, so the two stay comparable.
                    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
                    mine.all.push_back(us);
                    if (post) mine.posts.push_back(us);
                    if (res.result_int() != 200) {
                        // Keeps the status and body of the first bad reply; later ones only raise
                        // the count. A post answered with an error is not confirmed, so it is not
                        // expected in the books.
                        if (mine.errors++ == 0) mine.first_error = std::to_string(res.result_int()) + " " + res.body();
                    } else if (post) {
                        ++mine.confirmed;
                    }
                }
            } catch (const std::exception& e) {
                // An exception that left the thread function would end the whole program. Here it
                // counts as one error and ends this connection, while its earlier latencies are
                // kept.
                ++mine.errors;
                if (mine.first_error.empty()) mine.first_error = e.what();
            }
        });
    // The thread refers to stop and to the caller's function without copying them. Both outlive
    // it, because it is joined with the clients below.
    for (const Beside& b : beside) clients.emplace_back([&stop, &b] { b(stop); });
    std::this_thread::sleep_for(kDuration);
    stop = true;
    // Also waits for the functions run beside the load, so one that is still busy after stop
    // delays the return and lengthens the measured seconds.
    for (auto& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Joined after the time is taken, because the sampler may sleep up to 200 ms before it notices
    // stop.
    sampler.join();

    LoadFigures f;
    std::vector<double> all, posts;
    for (auto& p : per) {
        all.insert(all.end(), p.all.begin(), p.all.end());
        posts.insert(posts.end(), p.posts.begin(), p.posts.end());
        f.errors += p.errors;
        f.confirmed += p.confirmed;
        if (!p.first_error.empty()) std::fprintf(stderr, "  error reply: %s\n", p.first_error.c_str());
    }
    std::sort(all.begin(), all.end());
    std::sort(posts.begin(), posts.end());
    f.per_second = all.size() / seconds;
    f.p50_us = percentile(all, 0.50);
    f.p99_us = percentile(all, 0.99);
    f.post_p99_us = percentile(posts, 0.99);
    // The "LD-" prefix leaves out the sample company's own vouchers and those posted by the
    // baseline or an import. If 5000 posts were confirmed and 4998 are found, lost is 2.
    f.lost = f.confirmed - books.count_numbered("LD-");
    f.rss_warm_kb = rss_warm;
    f.rss_end_kb = rss_kb();
    f.rss_peak_kb = rss_peak;
    return f;
}

// The same mix on one thread, straight into the dispatcher, with the mean
// time of each kind of request.
struct Baseline {
    double per_second = 0;
    // The table of request kinds has one place more than kReads, so with five reads the post is at
    // index 5.
    std::vector<double> mean_us;  // kReads..., then the post
};

Baseline in_process(Books& books, Server& server) {
    zelvora::HttpRequest get, post;
    get.method = "GET";
    get.headers.emplace_back("Host", "127.0.0.1");
    post.method = "POST";
    post.target = "/api/vouchers";
    // The post gets the same Host header as the reads, so the headers are copied after the one
    // above is added.
    post.headers = get.headers;
    constexpr std::size_t kKinds = std::size(kReads) + 1;
    std::vector<double> total(kKinds, 0);
    std::vector<long> count(kKinds, 0);
    long done = 0;
    const auto start = Clock::now();
    // The clock is checked before a request starts, so the last one may end a little after the 5
    // s. The throughput below divides by the time really taken.
    for (unsigned i = 0; Clock::now() - start < kBaselineDuration; ++i, ++done) {
        const auto t0 = Clock::now();
        std::size_t kind;
        if (i % 4 == 3) {
            kind = kKinds - 1;
            // Posts go into the same books that the load uses next. Their "BL-" numbers keep them
            // out of the "LD-" count and apart from the load's numbers.
            post.body = books.voucher("BL-" + std::to_string(i), i * 31);
            benchmark::DoNotOptimize(zelvora::dispatch_request(server.ctx(), post));
        } else {
            kind = i % std::size(kReads);
            get.target = kReads[kind];
            benchmark::DoNotOptimize(zelvora::dispatch_request(server.ctx(), get));
        }
        total[kind] += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        ++count[kind];
    }
    Baseline b;
    b.per_second = done / std::chrono::duration<double>(Clock::now() - start).count();
    // A kind that was not reached in time gets a mean of 0 in place of a division by zero.
    for (std::size_t k = 0; k < kKinds; ++k) b.mean_us.push_back(count[k] ? total[k] / count[k] : 0);
    return b;
}

// Measures the baseline and then the load on the same new books, prints the figures, stores them
// as counters and marks the run as failed if a check does not hold.
void BM_MixedLoad(benchmark::State& state) {
    for (auto _ : state) {
        Books books;
        Server server(books);
        // The baseline first, on books as fresh as the load starts from.
        const Baseline base = in_process(books, server);
        const double baseline = base.per_second;
        const LoadFigures f = run_load(books, server);
        // Negative when memory was given back after warm-up, which counts as flat. From 60000 to
        // 70000 KiB is a growth of 10000, below the limit of 16384.
        const long growth = f.rss_end_kb - f.rss_warm_kb;
        const bool flat = growth <= kFlatRssGrowthKb;
        std::printf("Mixed load: %d connections, %lld s, 3 reads per post\n", kConnections,
                    static_cast<long long>(kDuration.count()));
        std::printf("  %.0f requests/s  p50 %.0f us  p99 %.0f us  (posts p99 %.0f us)\n", f.per_second, f.p50_us,
                    f.p99_us, f.post_p99_us);
        std::printf("  error replies %ld, vouchers confirmed %ld, lost %ld\n", f.errors, f.confirmed, f.lost);
        std::printf("  RSS after warm-up %ld KiB, at end %ld KiB, peak %ld KiB: %s\n", f.rss_warm_kb, f.rss_end_kb,
                    f.rss_peak_kb, flat ? "flat" : "GROWING");
        std::printf("  in-process, one thread, before the load: %.0f requests/s (loopback / in-process %.2f)\n",
                    baseline, f.per_second / baseline);
        std::printf("  in-process mean per request:");
        for (std::size_t k = 0; k < base.mean_us.size(); ++k)
            std::printf(" %s %.0f us;", k < std::size(kReads) ? kReads[k] : "POST /api/vouchers", base.mean_us[k]);
        std::printf("\n");
        std::fflush(stdout);
        state.counters["requests_per_s"] = f.per_second;
        state.counters["p50_us"] = f.p50_us;
        state.counters["p99_us"] = f.p99_us;
        state.counters["post_p99_us"] = f.post_p99_us;
        state.counters["errors"] = static_cast<double>(f.errors);
        state.counters["confirmed"] = static_cast<double>(f.confirmed);
        state.counters["lost"] = static_cast<double>(f.lost);
        state.counters["rss_growth_kb"] = static_cast<double>(growth);
        state.counters["baseline_requests_per_s"] = baseline;
        // Comes after the printing and the counters, so the figures of a failed run can still be
        // read on the console.
        if (f.errors || f.lost || !flat) state.SkipWithError("errors, lost vouchers or a growing resident set");
    }
}
// A run takes at least 35 s and checks totals over its own books, so it is fixed at one iteration.
// Wall time is used because the load runs on other threads.
BENCHMARK(BM_MixedLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A Tally document of `count` receipts numbered "<prefix><n>", between cash
// and fifty parties (made by the first import that names them).
std::string import_document(const std::string& prefix, int count) {
    std::string xml = "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>"
                      "<REQUESTDATA>\n";
    // Room for about 460 bytes a voucher, 55.2 MB for 120000 of them, so that the string is not
    // copied again and again while it grows.
    xml.reserve(static_cast<std::size_t>(count) * 460);
    for (int i = 0; i < count; ++i) {
        // Parties repeat every 50 vouchers and amounts every 900. Voucher 951 belongs to "Import
        // Party 1" and has the amount 151.50.
        const std::string party = "Import Party " + std::to_string(i % 50);
        const std::string amount = std::to_string(100 + i % 900) + ".50";
        // The cash entry is negative and marked deemed positive, the party entry has the same
        // amount without the sign and the opposite mark, so the two add up to zero.
        xml += "<TALLYMESSAGE><VOUCHER VCHTYPE=\"Receipt\" ACTION=\"Create\">\n"
               "<DATE>20260710</DATE><VOUCHERTYPENAME>Receipt</VOUCHERTYPENAME><VOUCHERNUMBER>" +
               prefix + std::to_string(i) + "</VOUCHERNUMBER><PARTYLEDGERNAME>" + party +
               "</PARTYLEDGERNAME>\n"
               "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Cash</LEDGERNAME><ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>"
               "<AMOUNT>-" + amount + "</AMOUNT></ALLLEDGERENTRIES.LIST>\n"
               "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + party + "</LEDGERNAME><ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>"
               "<AMOUNT>" + amount + "</AMOUNT></ALLLEDGERENTRIES.LIST>\n</VOUCHER></TALLYMESSAGE>\n";
    }
    xml += "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>\n";
    return xml;
}

// A small read: when it was sent, and how long its reply took.
struct Sample {
    // Kept beside the delay so that the reads can later be matched with the time in which an
    // import ran, which is not known while they are made.
    Clock::time_point sent;
    double us;
};

struct SmallReads {
    // One vector per reader, made before the threads start; a reader appends to its own without a
    // lock. The error count is shared, so it is atomic.
    std::vector<std::vector<Sample>> per_client = std::vector<std::vector<Sample>>(kSmallReaders);
    std::atomic<long> errors{0};
};

// One connection making small reads, one after another, until stopped.
void small_reader(uint16_t port, int index, std::vector<Sample>& out, std::atomic<long>& errors,
                  const std::atomic<bool>& stop) {
    try {
        KeepAliveClient client(port);
        for (unsigned i = 0; !stop; ++i) {
            const auto t0 = Clock::now();
            // The index shifts the starting point: reader 0 begins with the companies, reader 1
            // with the ledgers, and both then alternate.
            auto res = client.send(http::verb::get, kSmallReads[(i + index) % std::size(kSmallReads)]);
            // Recorded before the status is checked, so a read answered with an error still counts
            // in the delays.
            out.push_back({t0, std::chrono::duration<double, std::micro>(Clock::now() - t0).count()});
            if (res.result_int() != 200) ++errors;
        }
    } catch (const std::exception&) {
        // A broken connection ends this reader with one error added; the samples taken so far
        // remain.
        ++errors;
    }
}

// Selects by the time of sending, from included and to excluded, and returns the delays in
// ascending order. A read sent just before the last import reply is kept even if its own reply
// came later. When from is not before to, the result is empty.
std::vector<double> sorted_delays(const std::vector<std::vector<Sample>>& samples, Clock::time_point from,
                                  Clock::time_point to) {
    std::vector<double> out;
    for (const auto& client : samples)
        for (const Sample& s : client)
            if (s.sent >= from && s.sent < to) out.push_back(s.us);
    std::sort(out.begin(), out.end());
    return out;
}

struct Imports {
    // documents counts the replies received, with or without an error; reported adds up the
    // vouchers that the good replies claim. The importing thread fills these fields, and they are
    // read after run_load has joined it.
    long documents = 0, reported = 0, errors = 0;
    Clock::time_point first_sent, last_replied;  // while some import ran
    std::string first_error;
};

// First times small reads on the idle server, then runs the mixed load with two small readers and
// one importer beside it. It compares the import's own count with the books as well as checking
// the load's posts.
void BM_MixedLoadBesideAnImport(benchmark::State& state) {
    for (auto _ : state) {
        Books books;
        Server server(books);

        // The floor: the same small reads on the idle server.
        std::vector<double> idle;
        {
            std::vector<std::vector<Sample>> samples(1);
            std::atomic<long> errors{0};
            std::atomic<bool> stop{false};
            // The reader refers to samples, errors and stop in this block, so it must be joined
            // before the block ends. It runs alone for 2 s, before any load starts.
            std::thread t([&] { small_reader(server.port, 0, samples[0], errors, stop); });
            std::this_thread::sleep_for(std::chrono::seconds(2));
            stop = true;
            t.join();
            idle = sorted_delays(samples, Clock::time_point::min(), Clock::time_point::max());
        }

        // The functions handed to run_load fill these through references. They must outlive that
        // call, which returns after joining the threads.
        SmallReads small;
        Imports imports;
        std::vector<Beside> beside;
        for (int r = 0; r < kSmallReaders; ++r)
            beside.push_back([&, r](const std::atomic<bool>& stop) {
                small_reader(server.port, r, small.per_client[r], small.errors, stop);
            });
        beside.push_back([&](const std::atomic<bool>& stop) {
            try {
                KeepAliveClient client(server.port);
                // stop is checked between documents. An import already sent is waited for, so its
                // reply can be compared with the books even when it comes after the load's 30 s.
                for (int k = 0; !stop && k < kImportDocuments; ++k) {
                    // Building the document comes before the clock is read, so the import window
                    // starts at the sending and not during this work.
                    std::string xml = import_document("IX-" + std::to_string(k) + "-", kImportVouchers);
                    const auto t0 = Clock::now();
                    if (k == 0) imports.first_sent = t0;
                    auto res = client.send(http::verb::post, "/api/import/tally-xml", std::move(xml));
                    imports.last_replied = Clock::now();
                    ++imports.documents;
                    auto body = zelvora::parse_json(res.body());
                    // The order matters: the body is looked into only once it is known to have
                    // parsed. A reply without imported_count is an error even with status 200,
                    // since there is nothing to compare with the books.
                    if (res.result_int() != 200 || !body || !body->contains("imported_count")) {
                        if (imports.errors++ == 0)
                            imports.first_error = std::to_string(res.result_int()) + " " + res.body().substr(0, 200);
                        continue;
                    }
                    // Adds what the server says it imported, not the number of vouchers sent,
                    // because the check below is that the reply agrees with the books.
                    imports.reported += (*body)["imported_count"].get<long>();
                }
            } catch (const std::exception& e) {
                if (imports.errors++ == 0) imports.first_error = e.what();
            }
        });
        const LoadFigures f = run_load(books, server, beside);

        // The small reads sent while an import ran, and all of them.
        const std::vector<double> reads = sorted_delays(small.per_client, imports.first_sent, imports.last_replied);
        const std::vector<double> all_reads =
            sorted_delays(small.per_client, Clock::time_point::min(), Clock::time_point::max());
        // The median idle delay serves as the floor. A p99 of 12000 us beside an import and a
        // floor of 400 us print as 30.0.
        const double floor_us = percentile(idle, 0.50);
        const double p99_us = percentile(reads, 0.99);
        const double import_s = std::chrono::duration<double>(imports.last_replied - imports.first_sent).count();
        const long in_books = books.count_numbered("IX-");
        // Zero when the replies and the books agree. Positive means that fewer vouchers were
        // stored than reported, negative that more were.
        const long import_lost = imports.reported - in_books;
        if (!imports.first_error.empty()) std::fprintf(stderr, "  import error: %s\n", imports.first_error.c_str());

        std::printf("Mixed load beside imports: %d connections, %d small readers, %d vouchers a document\n",
                    kConnections, kSmallReaders, kImportVouchers);
        // The list is sorted, so its last element is the maximum. An empty list and a floor of 0
        // are tested for here, to avoid reading a missing element or dividing by zero.
        std::printf("  small reads while importing: %zu, p50 %.0f us, p99 %.0f us, max %.0f us (idle p50 %.0f us, "
                    "p99 / idle p50 %.1f); target p99 <= %.0f ms: %s\n",
                    reads.size(), percentile(reads, 0.50), p99_us, reads.empty() ? 0.0 : reads.back(), floor_us,
                    floor_us > 0 ? p99_us / floor_us : 0.0, kSmallReadTargetUs / 1000,
                    p99_us <= kSmallReadTargetUs ? "met" : "MISSED");
        std::printf("  small reads over the whole run: %zu, p50 %.0f us, p99 %.0f us\n", all_reads.size(),
                    percentile(all_reads, 0.50), percentile(all_reads, 0.99));
        std::printf("  mixed load: %.0f requests/s  p50 %.0f us  p99 %.0f us  (posts p99 %.0f us)\n", f.per_second,
                    f.p50_us, f.p99_us, f.post_p99_us);
        std::printf("  imports: %ld documents in %.1f s, %ld vouchers reported, %ld in the books, %ld errors\n",
                    imports.documents, import_s, imports.reported, in_books, imports.errors);
        std::printf("  error replies %ld (small reads %ld), vouchers confirmed %ld, lost %ld\n", f.errors,
                    small.errors.load(), f.confirmed, f.lost);
        std::fflush(stdout);
        state.counters["small_read_p99_us"] = p99_us;
        state.counters["small_read_idle_p50_us"] = floor_us;
        state.counters["p99_us"] = f.p99_us;
        // Joins the errors of the load, the small readers and the importer in one counter, while
        // the printed lines above show them apart.
        state.counters["errors"] = static_cast<double>(f.errors + small.errors + imports.errors);
        state.counters["lost"] = static_cast<double>(f.lost + import_lost);
        state.counters["imported"] = static_cast<double>(in_books);
        // The two losses are tested one by one, not as a sum, so a positive and a negative one
        // cannot cancel out. Memory growth is not checked in this run.
        if (f.errors || small.errors || imports.errors || f.lost || import_lost)
            state.SkipWithError("errors, lost vouchers or an import reply that does not match the books");
    }
}
// One iteration, since a run imports a whole document and lasts at least 32 s: 2 s idle and 30 s
// of load.
BENCHMARK(BM_MixedLoadBesideAnImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
