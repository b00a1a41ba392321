#pragma once
// The shared handles every route handler may reach. Start-up creates them
// once; the server passes the same context to every handler, on several
// handler threads at once, so nothing here changes once the server runs (the
// objects it points to guard themselves). Add a field here when a route needs
// another shared object.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "models/date.h"

namespace zelvora {

class Database;
class Port9000State;

struct ServerContext {
    std::shared_ptr<Database> db;
    std::shared_ptr<Port9000State> port9000;
    // This machine's own name, the one host name besides "localhost" and IP
    // literals that a request may address us by. Filled at start when empty.
    std::string host_name;

    // The port this server was started on, shown in the LAN address that
    // phones open.
    uint16_t http_port = 9191;
    // The address the page server is bound to: all interfaces, or loopback
    // when binding them failed. Set by the server once it listens.
    std::string http_host = "127.0.0.1";
    uint16_t http_bound_port = 0;
    // The Tally XML listener of this program, which the test push posts to.
    uint16_t tally_port = 9000;
    // The optional local decision service. Tests point these at a stub.
    uint16_t decision_port = 9195;
    std::chrono::milliseconds decision_read_timeout{15000};
    std::chrono::milliseconds decision_write_timeout{2500};

    // Connection deadlines of the API server. A connection that starts no
    // request for `idle_timeout` is closed; one whose request body or reply
    // moves no byte for `transfer_timeout` is cut off (a slow but steady
    // transfer goes on for as long as it needs).
    std::chrono::milliseconds idle_timeout{120000};
    std::chrono::milliseconds transfer_timeout{30000};
    // A request header must have arrived whole this long after its first
    // byte, however slowly it trickles in.
    std::chrono::milliseconds header_timeout{10000};
    // Bytes of request headers and bodies held in memory, across all
    // connections, from the first byte until the reply; a request that would
    // take the total over it is refused with 503. Its last eighth is kept for
    // this machine's own connections (see below). Uploads streamed to a file
    // do not count.
    std::uint64_t body_memory_limit = 256ull << 20;

    // Where "today" comes from: the machine's local date; tests set a day.
    std::shared_ptr<const Clock> clock = std::make_shared<LocalClock>();
    Date today() const { return clock->today(); }

    // Connections held open at once: from other peers all together, and
    // from any one address (this machine's own included). A connection over
    // a cap gets a 503 and is closed at once. Connections from this machine's
    // own programs (127.0.0.1, ::1) are never refused for the total, so the
    // program's own window is served however many LAN devices hold
    // connections.
    std::size_t max_connections = 512;
    std::size_t max_connections_per_peer = 64;
    // Requests handled at once. Reads run beside each other; writes take
    // the books' one lock in turn.
    unsigned handler_threads = 32;

    // The books, for handlers: a server started without them answers every
    // books route with a 500 error instead of crashing.
    Database& books() const {
        if (!db) throw std::runtime_error("the books database is not open");
        return *db;
    }
};

}  // namespace zelvora
