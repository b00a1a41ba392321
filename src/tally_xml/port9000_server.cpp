// The loopback Tally XML listener. One I/O thread reads and writes every
// connection asynchronously; complete requests go, in the order they were
// read, to a queue that the serving thread handles one at a time. The
// handler takes the database lock (inside the database operations) and the
// state lock (to count a push), never both at once.
#include "tally_xml/port9000_server.h"

#include <ctime>
#include <signal.h>
#include <sys/socket.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/sqlite.h"
#include "platform/connection_limits.h"
#include "platform/utf8.h"
#include "tally_xml/port9000_state.h"
#include "tally_xml/tally_xml_engine.h"

namespace zelvora {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

constexpr int64_t kCompanyId = 1;
constexpr std::size_t kExportVoucherLimit = 1000;
// The first read of a request, which starts its header deadline.
constexpr std::size_t kFirstRead = 1024;
// After a final reply to a request whose body was left unread, what still
// comes is read and dropped this long, so the reply is not lost to a reset.
constexpr std::chrono::seconds kLinger{3};

// Starts every XML reply as 200; on_read() overrides the status for an oversized push. The length
// and the keep-alive choice are not set here but later, in write() and on_read().
Response xml_reply(const Request& req, std::string body) {
    Response res{http::status::ok, req.version()};
    res.set(http::field::content_type, "text/xml; charset=utf-8");
    res.set(http::field::access_control_allow_origin, "*");
    res.body() = std::move(body);
    return res;
}

Response plain_reply(const Request& req, http::status status, std::string body) {
    Response res{status, req.version()};
    if (!body.empty()) res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.body() = std::move(body);
    return res;
}

// The machine's local time of the log line, as the user's own clock shows it.
std::string local_time() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
    if (!localtime_r(&now, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return {};
    return text;
}

// A failed query is exported as an empty list rather than reported as an error. The default branch
// serves Vouchers; handle_post() has already ruled out None.
std::string export_document(Database& db, port9000::ExportKind kind) {
    switch (kind) {
        case port9000::ExportKind::Companies: {
            auto companies = db.get_companies();
            return TallyXmlEngine::export_companies_to_xml(companies.ok() ? *companies : std::vector<Company>{});
        }
        case port9000::ExportKind::Ledgers: {
            auto ledgers = db.get_ledgers(kCompanyId);
            return TallyXmlEngine::export_ledgers_to_xml(ledgers.ok() ? *ledgers : std::vector<Ledger>{});
        }
        default: {
            auto vouchers = db.get_vouchers(kCompanyId, kExportVoucherLimit);
            return TallyXmlEngine::export_vouchers_to_xml(vouchers.ok() ? *vouchers : std::vector<Voucher>{});
        }
    }
}

}  // namespace

struct Port9000Listener::Impl {
    explicit Impl(const port9000::Limits& l) : limits(l), connections(l.connections, l.connections_per_peer) {}

    std::shared_ptr<Database> db;
    std::shared_ptr<Port9000State> state;
    const port9000::Limits limits;
    // Declared before the I/O context: sessions that its destruction ends
    // still give back what they hold.
    std::atomic<std::uint64_t> body_memory{0};
    std::mutex connections_mutex;
    platform::ConnectionLimits connections;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer accept_retry{io};
    uint16_t port = 0;

    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;

    void accept();
    void admit(tcp::socket socket);
    void connection_closed(const std::string& address) {
        std::lock_guard lock(connections_mutex);
        connections.release(address);
    }
    // The last eighth is kept for this machine's own programs.
    bool take_body_memory(std::uint64_t bytes, bool own) {
        const std::uint64_t limit = limits.body_memory - (own ? 0 : limits.body_memory / 8);
        std::uint64_t held = body_memory.load();
        do {
            if (bytes > limit || held > limit - bytes) return false;
        } while (!body_memory.compare_exchange_weak(held, held + bytes));
        return true;
    }
    void give_back_body_memory(std::uint64_t bytes) { body_memory.fetch_sub(bytes); }
    void enqueue(std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            jobs.push_back(std::move(job));
        }
        cv.notify_one();
    }
    Response handle(const Request& req, const std::string& client);
    Response handle_post(const Request& req, const std::string& client);
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Port9000Listener::Impl& owner, std::string address, uint16_t port, bool own)
        : stream_(std::move(socket)), owner_(owner), address_(std::move(address)), own_(own) {
        client_ = address_ + ":" + std::to_string(port);
    }
    ~Session() {
        release_body_memory();
        owner_.connection_closed(address_);
    }

    void read() {
        parser_.emplace();
        parser_->body_limit(port9000::kBodyLimit);
        release_body_memory();
        if (buffer_.size() > 0) {
            // The next request has begun arriving already.
            stream_.expires_after(owner_.limits.header_timeout);
            return read_header();
        }
        buffer_.shrink_to_fit();
        stream_.expires_after(owner_.limits.idle);
        stream_.async_read_some(buffer_.prepare(kFirstRead), [self = shared_from_this()](beast::error_code ec,
                                                                                         std::size_t n) {
            self->buffer_.commit(n);
            if (ec) return self->close();
            self->stream_.expires_after(self->owner_.limits.header_timeout);
            self->read_header();
        });
    }

private:
    void read_header() {
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
    }

    // Everything that refuses a request is decided here, before a byte of
    // its body is read.
    void on_header(beast::error_code ec) {
        if (ec == http::error::body_limit) return too_large();
        if (ec) return close();
        const auto& head = parser_->get();
        const Request reply_to{head.method(), head.target(), head.version()};
        // A web page can reach the loopback address through the user's
        // browser; browsers always say where such a request comes from, local
        // programs never do. Nothing from a page is imported or exported.
        if (head.find(http::field::origin) != head.end())
            return refuse(plain_reply(reply_to, http::status::forbidden, "Requests from web pages are not accepted"));
        // The body parser reserves the declared length at once; a chunked
        // body takes memory as it comes.
        if (!hold_body_memory(parser_->content_length().value_or(0))) return busy();
        read_body_some();
    }

    // The body a piece at a time, each piece under the transfer deadline.
    void read_body_some() {
        if (parser_->is_done()) return on_body();
        stream_.expires_after(owner_.limits.transfer);
        http::async_read_some(stream_, buffer_, *parser_,
                              [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                  if (ec == http::error::body_limit) return self->too_large();
                                  if (ec) return self->close();
                                  if (!self->hold_body_memory(self->parser_->get().body().capacity()))
                                      return self->busy();
                                  self->read_body_some();
                              });
    }

    void on_body() {
        stream_.expires_never();
        auto request = std::make_shared<Request>(parser_->release());
        auto self = shared_from_this();
        owner_.enqueue([self, request]() mutable {
            Response res = self->owner_.handle(*request, self->client_);
            res.keep_alive(request->keep_alive());
            // The body goes before the reply does, and its memory with it.
            request.reset();
            asio::post(self->stream_.get_executor(), [self, res = std::move(res)]() mutable {
                self->release_body_memory();
                self->write(std::move(res));
            });
        });
    }

    void too_large() {
        // Refused whole: a pushing program reads the error document.
        const auto& head = parser_->get();
        const Request reply_to{head.method(), head.target(), head.version()};
        auto res = xml_reply(reply_to, port9000::error_document("The pushed document is larger than the " +
                                                                std::to_string(port9000::kBodyLimit >> 20) +
                                                                " MiB limit; nothing was imported"));
        res.result(http::status::payload_too_large);
        refuse(std::move(res));
    }

    void busy() {
        const auto& head = parser_->get();
        const Request reply_to{head.method(), head.target(), head.version()};
        auto res = xml_reply(reply_to, port9000::error_document(
                                           "The listener is busy receiving other large documents; nothing was "
                                           "imported, please push again in a moment"));
        res.result(http::status::service_unavailable);
        refuse(std::move(res));
    }

    // A final reply to a request whose body is left unread.
    void refuse(Response res) {
        parser_.reset();
        release_body_memory();
        res.keep_alive(false);
        linger_ = true;
        write(std::move(res));
    }

    bool hold_body_memory(std::uint64_t bytes) {
        if (bytes <= body_memory_) return true;
        if (!owner_.take_body_memory(bytes - body_memory_, own_)) return false;
        body_memory_ = bytes;
        return true;
    }

    void release_body_memory() {
        if (body_memory_ == 0) return;
        owner_.give_back_body_memory(body_memory_);
        body_memory_ = 0;
    }

    void write(Response res) {
        res.prepare_payload();
        auto reply = std::make_shared<Response>(std::move(res));
        stream_.expires_after(owner_.limits.transfer);
        http::async_write(stream_, *reply, [self = shared_from_this(), reply](beast::error_code ec, std::size_t) {
            // A client that went away only loses its own reply.
            if (ec) return self->close();
            if (self->linger_) return self->linger_close();
            if (!reply->keep_alive()) return self->close();
            self->read();
        });
    }

    // Closing with unread input would reset the connection and could
    // destroy the reply before the client reads it.
    void linger_close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLinger);
        drain();
    }

    void drain() {
        stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            self->drain();
        });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    Port9000Listener::Impl& owner_;
    std::string address_;  // the peer's, as the connection caps count it
    bool own_;             // from this machine's own programs
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string client_;
    std::uint64_t body_memory_ = 0;  // taken from the listener's account
    bool linger_ = false;
    std::array<char, 4096> scratch_;
};

// Answers and closes a connection over a cap, holding nothing: what has come
// of the request is dropped, the 503 goes out if the socket takes it at once.
void refuse_connection(tcp::socket& socket) {
    static const std::string reply = [] {
        const std::string body = port9000::error_document("Too many connections are open; please try again in a moment");
        return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }();
    const int fd = socket.native_handle();
    char scratch[4096];
    for (int i = 0; i < 16 && ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0; ++i) {
    }
    (void)::send(fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    beast::error_code ignored;
    socket.close(ignored);
}

}  // namespace

void Port9000Listener::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors and the like: wait a moment instead of
            // spinning, then accept again.
            accept_retry.expires_after(std::chrono::milliseconds(50));
            accept_retry.async_wait([this](beast::error_code wait_ec) {
                if (!wait_ec) accept();
            });
            return;
        }
        admit(std::move(socket));
        accept();
    });
}

void Port9000Listener::Impl::admit(tcp::socket socket) {
    beast::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec) return;  // already gone
    const std::string address = peer.address().to_string();
    const bool own = platform::is_own_machine_address(address);
    {
        std::lock_guard lock(connections_mutex);
        if (!connections.admit(address, own)) return refuse_connection(socket);
    }
    std::make_shared<Session>(std::move(socket), *this, address, peer.port(), own)->read();
}

// Runs on the serving thread and turns exceptions into a 500 reply. If one escaped, no reply would
// be posted and the client would lose its connection without an answer. The origin test comes
// before the method switch, so it applies to OPTIONS as well.
Response Port9000Listener::Impl::handle(const Request& req, const std::string& client) {
    try {
        // A web page can reach the loopback address through the user's
        // browser; browsers always say where such a request comes from, local
        // programs never do. Nothing from a page is imported or exported.
        if (req.find(http::field::origin) != req.end()) {
            return plain_reply(req, http::status::forbidden, "Requests from web pages are not accepted");
        }
        switch (req.method()) {
            case http::verb::get:
                return xml_reply(req, port9000::status_document(port));
            case http::verb::options: {
                Response res{http::status::ok, req.version()};
                res.set(http::field::access_control_allow_origin, "*");
                res.set(http::field::access_control_allow_methods, "GET, POST, OPTIONS");
                res.set(http::field::access_control_allow_headers, "Content-Type, Authorization");
                return res;
            }
            case http::verb::post:
                return handle_post(req, client);
            default:
                return plain_reply(req, http::status::internal_server_error, "");
        }
    } catch (const std::exception& e) {
        std::cerr << "[Zelvora] Port 9000 request failed: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "[Zelvora] Port 9000 request failed\n";
    }
    return plain_reply(req, http::status::internal_server_error, "");
}

Response Port9000Listener::Impl::handle_post(const Request& req, const std::string& client) {
    std::string_view body = req.body();
    if (!platform::is_valid_utf8(body)) body = {};

    const std::string time = local_time();

    const auto kind = port9000::export_request_kind(body);
    if (kind != port9000::ExportKind::None) return xml_reply(req, export_document(*db, kind));

    const Result<std::size_t> outcome = TallyXmlEngine::import_tally_xml(*db, kCompanyId, body);
    const Port9000Log entry = state->record_import(time, client, body.size(), outcome);
    if (entry.status == "SUCCESS") return xml_reply(req, port9000::success_document(entry.vouchers_imported));
    return xml_reply(req, port9000::error_document(entry.message));
}

Port9000Listener::Port9000Listener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Only signals the stop and joins nothing, so run() must have returned before the object is
// destroyed.
Port9000Listener::~Port9000Listener() { stop(); }

Result<std::unique_ptr<Port9000Listener>> Port9000Listener::bind(std::shared_ptr<Database> db,
                                                                 std::shared_ptr<Port9000State> state,
                                                                 uint16_t port, port9000::Limits limits) {
    // A client that hangs up mid-reply must not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    if (!db || !state) return fail("Port 9000 listener needs a database and a state");

    auto impl = std::make_unique<Impl>(limits);
    impl->db = std::move(db);
    impl->state = std::move(state);
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    beast::error_code ec;
    impl->acceptor.open(endpoint.protocol(), ec);
    // SO_REUSEADDR lets a restart bind over connections still closing; a
    // port that another server is listening on still refuses the bind.
    if (!ec) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) impl->acceptor.bind(endpoint, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail("Cannot bind 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    impl->port = impl->acceptor.local_endpoint(ec).port();
    if (ec) return fail("Cannot bind 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    return std::unique_ptr<Port9000Listener>(new Port9000Listener(std::move(impl)));
}

uint16_t Port9000Listener::port() const { return impl_->port; }

std::string Port9000Listener::address() const { return "127.0.0.1:" + std::to_string(impl_->port); }

void Port9000Listener::run() {
    Impl& impl = *impl_;
    {
        std::lock_guard lock(impl.mutex);
        if (impl.stopping) return;
    }
    // The first accept is started before the I/O thread exists, so the acceptor is never used by
    // two threads at once.
    impl.accept();
    std::thread io_thread([&impl] {
        // Keeps io.run() from returning for lack of work; it then returns only when stopped.
        auto guard = asio::make_work_guard(impl.io);
        for (;;) {
            // An exception thrown by a handler leaves io.run(). Calling it again lets the other
            // connections carry on.
            try {
                impl.io.run();
                return;
            } catch (const std::exception& e) {
                std::cerr << "[Zelvora] Port 9000 connection error: " << e.what() << "\n";
            }
        }
    });

    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(impl.mutex);
            impl.cv.wait(lock, [&impl] { return impl.stopping || !impl.jobs.empty(); });
            // Tested before the queue is looked at, so jobs still waiting at a stop are not run.
            if (impl.stopping) break;
            job = std::move(impl.jobs.front());
            impl.jobs.pop_front();
        }
        // The job runs without the mutex, so the I/O thread can go on queueing requests during a
        // long import.
        try {
            job();
        } catch (const std::exception& e) {
            std::cerr << "[Zelvora] Port 9000 request failed: " << e.what() << "\n";
        } catch (...) {
            std::cerr << "[Zelvora] Port 9000 request failed\n";
        }
    }

    // stop() wakes this loop before it stops `io`, so the call is repeated here to be sure the
    // join can finish. Clearing the queue may destroy Sessions, which has to wait until the I/O
    // thread can no longer be using them.
    impl.io.stop();
    io_thread.join();
    std::lock_guard lock(impl.mutex);
    impl.jobs.clear();
}

void Port9000Listener::stop() {
    {
        // Setting the flag under the mutex prevents a lost wake-up between the check and the sleep
        // in run(). A job already running is not interrupted.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->cv.notify_all();
    impl_->io.stop();
}

// `settled_` is never reset, so later calls return at once with the same answer.
std::optional<uint16_t> Port9000Control::wait_until_bound() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return settled_; });
    return port_;
}

// Holds the mutex during the listener's stop(), so the server function cannot clear the pointer
// and destroy the listener in the middle of the call. A stop before the bind only leaves the flag.
void Port9000Control::stop() {
    std::lock_guard lock(mutex_);
    stop_requested_ = true;
    if (listener_) listener_->stop();
}

Status start_tally_port9000_server(std::shared_ptr<Database> db, std::shared_ptr<Port9000State> state,
                                   uint16_t port, std::shared_ptr<Port9000Control> control) {
    auto listener = Port9000Listener::bind(std::move(db), std::move(state), port);
    if (!listener.ok()) {
        if (control) {
            std::lock_guard lock(control->mutex_);
            // Settled without a port is how a waiting caller learns that the bind failed.
            control->settled_ = true;
        }
        if (control) control->cv_.notify_all();
        return listener.take_error();
    }
    // One write per line: the API server's thread prints at the same time.
    std::cout << ("[Zelvora] Port 9000 XML Ingestion Server listening on http://" + (*listener)->address() + "\n")
              << std::flush;
    if (control) {
        {
            std::lock_guard lock(control->mutex_);
            control->settled_ = true;
            control->port_ = (*listener)->port();
            control->listener_ = listener->get();
            // Applies a stop that arrived before there was a listener; run() below then returns at
            // once.
            if (control->stop_requested_) (*listener)->stop();
        }
        control->cv_.notify_all();
    }
    (*listener)->run();
    if (control) {
        std::lock_guard lock(control->mutex_);
        // Cleared under the lock before the listener goes out of scope, so a later stop() finds no
        // dangling pointer.
        control->listener_ = nullptr;
    }
    return {};
}

}  // namespace zelvora
