#pragma once
// The API server on port 9191. Connections are read and written on an I/O
// thread, so a slow, idle or keep-alive client never holds up another; every
// complete request goes, in arrival order, to a queue that a few handler
// threads serve (the thread that called start_http_server among them), so a
// long request never makes the others wait. A connection sends its next
// request only once its reply is written. The handler thread writes as
// much of the reply as the socket takes at once and hands the rest, and the
// connection's next read, back to the I/O thread.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "models/result.h"
#include "server/server_context.h"

namespace zelvora {

// Where to bind: the first address, else the fallback (both on `port`;
// 0 picks a free port).
struct BindPlan {
    std::string primary = "0.0.0.0";
    std::string fallback = "127.0.0.1";
    uint16_t port = 9191;
};

// Lets a test (or any owner) learn the port that a running server bound and
// end it from another thread.
class HttpServerControl {
public:
    // Blocks until the server has bound (its port) or failed to (nothing).
    std::optional<uint16_t> wait_until_bound();
    // Thread-safe and idempotent; the server returns success soon after.
    void stop();

    class Server;  // the running server; internal

private:
    friend class HttpServerControlAccess;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool settled_ = false;
    bool stop_requested_ = false;
    std::optional<uint16_t> port_;
    Server* server_ = nullptr;
};

// Binds 0.0.0.0:<port> (writing the listening line), else 127.0.0.1:<port>
// (writing the fallback line first), and serves on the calling thread. Returns
// the second bind's error when both fail, or success once `control` stops it.
Status start_http_server(std::shared_ptr<Database> db, std::shared_ptr<Port9000State> port9000, uint16_t port,
                         std::shared_ptr<HttpServerControl> control = nullptr);
Status start_http_server(ServerContext ctx, uint16_t port, std::shared_ptr<HttpServerControl> control = nullptr);
// The same with chosen addresses.
Status serve_http(ServerContext ctx, const BindPlan& plan, std::shared_ptr<HttpServerControl> control = nullptr);

// This machine's name as gethostname() gives it ("" when unknown).
std::string own_host_name();

}  // namespace zelvora
