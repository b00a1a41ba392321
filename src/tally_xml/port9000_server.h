#pragma once
// The Tally XML listener: a small HTTP/1.1 server on the loopback address
// that imports pushed Tally documents into company 1, answers Tally export
// requests and reports its own status. Reading and writing run on an I/O
// thread (a slow client never holds up another); requests are handled one
// at a time, in arrival order, on the thread that serves.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <condition_variable>
#include <string>
#include <string_view>

#include "models/result.h"

namespace zelvora {

class Database;
class Port9000State;

namespace port9000 {

// Largest request body taken off the wire. A push up to it is imported
// whole; a larger one is refused whole, unread.
inline constexpr std::size_t kBodyLimit = 64u * 1024u * 1024u;

// What the listener holds at once. A connection over a cap gets a 503 and is
// closed at once; a request whose body would take the memory over the cap
// gets a 503, its body unread. As on the API server, connections from this
// machine's own programs (127.0.0.1) are not refused for the total, and the
// last eighth of the memory is kept for them; other loopback addresses
// count as other peers.
struct Limits {
    // Bytes of request bodies being read or handled, all connections
    // together: two pushes of the largest size.
    std::uint64_t body_memory = 2 * kBodyLimit;
    std::size_t connections = 64;
    std::size_t connections_per_peer = 16;
    // A header must have arrived whole this long after its first byte; a
    // connection that starts no request for `idle` is closed, as is one whose
    // body moves no byte for `transfer`.
    std::chrono::milliseconds header_timeout{10000};
    std::chrono::milliseconds idle{120000};
    std::chrono::milliseconds transfer{30000};
};

enum class ExportKind { None, Companies, Ledgers, Vouchers };

// Which Tally export a POST body asks for, or None for an import.
ExportKind export_request_kind(std::string_view body);

// The response documents (lines joined by "\n", none after the last).
std::string status_document(uint16_t port);
std::string success_document(std::size_t created);
std::string error_document(std::string_view error);

// The same check as platform::is_valid_utf8, under the name the API server
// and the fuzz targets use.
bool is_valid_utf8(std::string_view text);

}  // namespace port9000

// A bound listener. bind() takes the port (0 picks a free one); run()
// serves on the calling thread until stop() is called from any thread.
class Port9000Listener {
public:
    static Result<std::unique_ptr<Port9000Listener>> bind(std::shared_ptr<Database> db,
                                                          std::shared_ptr<Port9000State> state, uint16_t port,
                                                          port9000::Limits limits = {});
    ~Port9000Listener();
    Port9000Listener(const Port9000Listener&) = delete;
    Port9000Listener& operator=(const Port9000Listener&) = delete;

    uint16_t port() const;
    // "127.0.0.1:<port>"
    std::string address() const;

    // Serves until stop(); returns at once when stop() came first.
    void run();
    // Thread-safe and idempotent; requests not yet handled are dropped.
    void stop();

    // Internal; public only so the connection code can name it.
    struct Impl;

private:
    explicit Port9000Listener(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Lets a test (or any owner) learn the bound port of a running
// start_tally_port9000_server and end it.
class Port9000Control {
public:
    // Blocks until the server has bound (its port) or failed to (nothing).
    std::optional<uint16_t> wait_until_bound();
    void stop();

private:
    friend Status start_tally_port9000_server(std::shared_ptr<Database>, std::shared_ptr<Port9000State>,
                                              uint16_t, std::shared_ptr<Port9000Control>);
    std::mutex mutex_;
    std::condition_variable cv_;
    bool settled_ = false;
    bool stop_requested_ = false;
    std::optional<uint16_t> port_;
    Port9000Listener* listener_ = nullptr;
};

// Binds 127.0.0.1:<port>, prints the listening line and serves on the
// calling thread; returns only the bind error, or success once `control`
// has stopped it.
Status start_tally_port9000_server(std::shared_ptr<Database> db, std::shared_ptr<Port9000State> state,
                                   uint16_t port, std::shared_ptr<Port9000Control> control = nullptr);

}  // namespace zelvora
