// The API server under a bounded loopback load: 20 000 requests over 8
// keep-alive connections per route, with requests/s and p50/p99 latency,
// against the same request answered in-process (routing, books, JSON, no
// sockets). The ratio is what the HTTP path costs on top; the same request
// sent one at a time on one connection shows it for a single small GET.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "server/http_server.h"
#include "server/routes.h"
#include "support/loopback_server.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// One connection makes 20000 / 8 = 2500 requests. Keep the division exact, or the load sends fewer
// requests than load_report prints.
constexpr int kRequests = 20000;
constexpr int kConnections = 8;
constexpr int kSerialRequests = 5000;
// The benchmarks below pick a target by its index here, through Arg(0) and Arg(1), so a target
// added to this list also needs an Arg of its own there.
const char* const kTargets[] = {"/api/company/stats", "/api/ledgers"};

// The books and a running server, shared by the load report and the
// benchmarks below.
struct Fixture {
    std::filesystem::path dir;
    std::shared_ptr<zelvora::Database> db;
    std::unique_ptr<zelvora::bench::LoopbackServer> server;
    uint16_t port = 0;

    Fixture() {
        std::string templ = (std::filesystem::temp_directory_path() / "zelvora-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the string's own buffer, so templ holds the real
        // directory name only after this call.
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        dir = templ;
        auto opened = zelvora::Database::open((dir / "books.sqlite").string());
        if (!opened) throw std::runtime_error(opened.error());
        db = *opened;
        zelvora::ServerContext ctx;
        ctx.db = db;
        server = std::make_unique<zelvora::bench::LoopbackServer>(ctx);
        port = server->port();
    }
    ~Fixture() {
        // The server goes first because its context shares the database, then this handle on the
        // books, and the directory last, once nothing here uses the file in it.
        server.reset();
        db.reset();
        // With an error_code, remove_all reports a failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    zelvora::ServerContext& ctx() { return server->context(); }
};

Fixture& fixture() {
    // Built on the first call and kept until the program exits, so the report and the benchmarks
    // read the same books through the same server.
    static Fixture f;
    return f;
}

using zelvora::bench::percentile;

struct Figures {
    double per_second, p50_us, p99_us;
};

Figures loopback_load(const char* target) {
    Fixture& f = fixture();
    // One vector per client thread, all created before the threads start, so the clients record
    // their times without a lock.
    std::vector<std::vector<double>> latencies(kConnections);
    std::atomic<int> failures{0};
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kConnections; ++c) {
        clients.emplace_back([&, c] {
            zelvora::bench::KeepAliveClient connection(f.port);
            auto& mine = latencies[c];
            mine.reserve(kRequests / kConnections);
            for (int i = 0; i < kRequests / kConnections; ++i) {
                const auto t0 = Clock::now();
                // A reply other than 200 is counted and reported on stderr, but its latency stays
                // in the figures.
                if (connection.send(http::verb::get, target).result_int() != 200) ++failures;
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
        });
    }
    // The joins make the clients' vectors safe to read here and end the measured time with the
    // slowest client.
    for (auto& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failures) std::cerr << "  " << failures << " requests failed\n";
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    // The percentiles are taken from the sorted latencies of all connections together, not
    // averaged per connection.
    std::sort(all.begin(), all.end());
    return {all.size() / seconds, percentile(all, 0.50), percentile(all, 0.99)};
}

// One keep-alive connection, one request at a time: what a single GET costs.
Figures one_connection(const char* target) {
    Fixture& f = fixture();
    zelvora::bench::KeepAliveClient connection(f.port);
    std::vector<double> all;
    all.reserve(kSerialRequests);
    int failures = 0;
    // The clock starts after the connection object is made, while loopback_load starts its clock
    // before its clients are created.
    const auto start = Clock::now();
    for (int i = 0; i < kSerialRequests; ++i) {
        const auto t0 = Clock::now();
        if (connection.send(http::verb::get, target).result_int() != 200) ++failures;
        all.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failures) std::cerr << "  " << failures << " requests failed\n";
    std::sort(all.begin(), all.end());
    return {all.size() / seconds, percentile(all, 0.50), percentile(all, 0.99)};
}

// Calls the dispatcher directly with a hand-built request, on the calling thread, so the time
// holds no socket work and no second client. The request is built once and reused.
Figures in_process(const char* target) {
    Fixture& f = fixture();
    zelvora::HttpRequest req;
    req.method = "GET";
    req.target = target;
    req.headers.emplace_back("Host", "127.0.0.1");
    std::vector<double> all;
    all.reserve(kRequests);
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i) {
        const auto t0 = Clock::now();
        auto res = zelvora::dispatch_request(f.ctx(), req);
        benchmark::DoNotOptimize(res);
        all.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(all.begin(), all.end());
    return {all.size() / seconds, percentile(all, 0.50), percentile(all, 0.99)};
}

void load_report() {
    std::printf("Loopback load: %d requests per route, %d keep-alive connections\n", kRequests, kConnections);
    std::printf("%-22s %-10s %12s %10s %10s\n", "route", "path", "requests/s", "p50 us", "p99 us");
    for (const char* target : kTargets) {
        const Figures http_figures = loopback_load(target);
        const Figures serial = one_connection(target);
        const Figures local = in_process(target);
        std::printf("%-22s %-10s %12.0f %10.1f %10.1f\n", target, "HTTP", http_figures.per_second,
                    http_figures.p50_us, http_figures.p99_us);
        std::printf("%-22s %-10s %12.0f %10.1f %10.1f\n", target, "in-process", local.per_second, local.p50_us,
                    local.p99_us);
        std::printf("%-22s %-10s %12.0f %10.1f %10.1f\n", target, "HTTP 1 con", serial.per_second, serial.p50_us,
                    serial.p99_us);
        // Above 1 means that HTTP is slower: 40000 requests/s in-process against 10000 over
        // loopback prints 4.00. Eight connections are compared with one thread here, so the ratio
        // also reflects what the server handles in parallel.
        std::printf("%-22s in-process / HTTP throughput ratio: %.2f\n", target,
                    local.per_second / http_figures.per_second);
        // Latencies are divided the other way round from throughputs, so a larger number again
        // means a dearer HTTP path: 90 us against 30 us prints 3.00.
        std::printf("%-22s one GET at a time, HTTP / in-process p50 ratio: %.2f\n\n", target,
                    serial.p50_us / local.p50_us);
    }
    // Pushes the report out before the benchmark library starts to print its own table.
    std::fflush(stdout);
}

void BM_HttpRoundTrip(benchmark::State& state) {
    const char* target = kTargets[state.range(0)];
    // Connecting happens before the timed loop, so an iteration measures one request and its reply
    // on an open connection.
    zelvora::bench::KeepAliveClient connection(fixture().port);
    for (auto _ : state) benchmark::DoNotOptimize(connection.send(http::verb::get, target).result_int());
    state.SetLabel(target);
}
// Wall time is used because the client thread spends part of a round trip waiting for the reply,
// which its own CPU time would leave out.
BENCHMARK(BM_HttpRoundTrip)->Arg(0)->Arg(1)->UseRealTime();

void BM_InProcess(benchmark::State& state) {
    const char* target = kTargets[state.range(0)];
    zelvora::HttpRequest req;
    req.method = "GET";
    req.target = target;
    // main has run load_report by now, so fixture() returns the existing object and the loop does
    // not time the setup.
    for (auto _ : state) benchmark::DoNotOptimize(zelvora::dispatch_request(fixture().ctx(), req));
    state.SetLabel(target);
}
BENCHMARK(BM_InProcess)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the library's own flags out of argv. Whatever remains is unknown and ends
    // the program before the load starts.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Runs outside the benchmark library, so a benchmark filter on the command line does not skip
    // it.
    load_report();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
