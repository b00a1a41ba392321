#pragma once
// The shared handles every route handler may reach. Start-up creates them
// once; the server passes the same context to every handler, on its one
// handler thread. Add a field here when a route needs another shared object.
#include <memory>
#include <stdexcept>
#include <string>

namespace zelvora {

class Database;
class Port9000State;

struct ServerContext {
    std::shared_ptr<Database> db;
    std::shared_ptr<Port9000State> port9000;
    // This machine's own name, the one host name besides "localhost" and IP
    // literals that a request may address us by. Filled at start when empty.
    std::string host_name;

    // The books, for handlers: a server started without them answers every
    // books route with a 500 error instead of crashing.
    Database& books() const {
        if (!db) throw std::runtime_error("the books database is not open");
        return *db;
    }
};

}  // namespace zelvora
