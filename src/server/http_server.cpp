// Sessions read and write on one I/O thread; complete requests are handled
// on a few handler threads, in the order they were read in full, each
// connection's one at a time.
#include "server/http_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/connection_limits.h"
#include "server/access.h"
#include "server/respond.h"
#include "server/routes.h"

namespace zelvora {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr std::uint32_t kHeaderLimit = 64 * 1024;
// A header is read this much at a time, so the memory it takes is known
// (and counted) before it is read.
constexpr std::size_t kHeaderChunk = 4096;
constexpr std::chrono::seconds kLinger{3};
constexpr std::string_view kBusyMessage =
    "The server is busy receiving other large requests; please try again in a moment";

constexpr std::string_view kFullMessage = "The server has too many open connections; please try again in a moment";

bool iequals(beast::string_view a, beast::string_view b) { return beast::iequals(a, b); }

// The whole reply to a connection over a cap, written without waiting.
std::string full_reply() {
    const std::string body = "{\"error\":\"" + std::string(kFullMessage) + "\"}";
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Answers and closes a connection that is not admitted, holding nothing: the
// request (as much of it as has come) is dropped, the 503 goes out if the
// socket takes it at once, and the descriptor is closed.
void refuse_connection(tcp::socket& socket) {
    static const std::string reply = full_reply();
    const int fd = socket.native_handle();
    char scratch[4096];
    for (int i = 0; i < 16 && ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0; ++i) {
    }
    (void)::send(fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    error_code ignored;
    socket.close(ignored);
}

std::string mib(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Asio leaves sockets inheritable; programs that we start (the browser
// window) must not hold our port or our clients' connections.
void close_on_exec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// A socket written from a handler thread: what the socket takes at once,
// never waiting; "would block" leaves the rest to the I/O thread.
struct ImmediateWriter {
    int fd;

    template <class ConstBuffers>
    std::size_t write_some(const ConstBuffers& buffers, error_code& ec) {
        std::array<iovec, 16> iov;
        std::size_t count = 0;
        for (const auto b : beast::buffers_range_ref(buffers)) {
            if (count == iov.size()) break;
            iov[count++] = iovec{const_cast<void*>(b.data()), b.size()};
        }
        msghdr msg{};
        msg.msg_iov = iov.data();
        msg.msg_iovlen = count;
        const ssize_t n = ::sendmsg(fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            const int e = errno;
            ec = (e == EAGAIN || e == EWOULDBLOCK) ? error_code(asio::error::would_block)
                                                   : error_code(e, boost::system::system_category());
            return 0;
        }
        ec = {};
        return static_cast<std::size_t>(n);
    }
    template <class ConstBuffers>
    std::size_t write_some(const ConstBuffers& buffers) {
        error_code ec;
        const std::size_t n = write_some(buffers, ec);
        if (ec) throw boost::system::system_error(ec);
        return n;
    }
};

// Errors of writing a file that a socket never reports.
bool is_storage_error(const error_code& ec) {
    if (ec.category() != boost::system::system_category()) return false;
    const int e = ec.value();
    return e == ENOSPC || e == EDQUOT || e == EFBIG || e == EIO || e == EROFS;
}

}  // namespace

class Session;

class HttpServerControl::Server {
public:
    explicit Server(ServerContext ctx)
        : ctx_(std::move(ctx)),
          limits_(ctx_.max_connections, ctx_.max_connections_per_peer),
          acceptor_(io_) {}

    error_code bind(const std::string& host, uint16_t port) {
        error_code ec;
        if (acceptor_.is_open()) acceptor_.close(ec);
        const auto address = asio::ip::make_address(host, ec);
        if (ec) return ec;
        const tcp::endpoint endpoint(address, port);
        acceptor_.open(endpoint.protocol(), ec);
        if (ec) return ec;
        close_on_exec(acceptor_.native_handle());
        // Address reuse lets a restart bind over connections in TIME_WAIT;
        // port sharing stays off, so a port that another server holds fails.
        acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            error_code ignored;
            acceptor_.close(ignored);
        } else {
            ctx_.http_host = host;
            ctx_.http_bound_port = acceptor_.local_endpoint(ec).port();
        }
        return ec;
    }

    uint16_t port() const {
        error_code ec;
        return acceptor_.local_endpoint(ec).port();
    }

    void run();
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (Idle* idle : idle_) idle->cv.notify_one();
        }
        io_.stop();
    }

    void enqueue(std::shared_ptr<Session> session, HttpRequest request) {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(Job{std::move(session), std::move(request)});
        // The thread that went idle last takes it: its cache (and the read
        // connection it last used) is still warm. Woken under the lock, so
        // the waiter cannot be gone.
        if (!idle_.empty()) {
            Idle* idle = idle_.back();
            idle_.pop_back();
            idle->woken = true;
            idle->cv.notify_one();
        }
    }

    const ServerContext& context() const { return ctx_; }
    asio::io_context& io() { return io_; }

    // Memory held by unfinished requests, shared by all connections (each
    // session keeps what it took in its own account). The last eighth is
    // kept for this machine's own connections.
    bool take_body_memory(std::uint64_t bytes, bool own) {
        const std::uint64_t limit = ctx_.body_memory_limit - (own ? 0 : ctx_.body_memory_limit / 8);
        std::uint64_t held = body_memory_.load();
        do {
            if (bytes > limit || held > limit - bytes) return false;
        } while (!body_memory_.compare_exchange_weak(held, held + bytes));
        return true;
    }
    void give_back_body_memory(std::uint64_t bytes) { body_memory_.fetch_sub(bytes); }

    // The end of a connection that accept() admitted.
    void connection_closed(const std::string& address) {
        std::lock_guard lock(limits_mutex_);
        limits_.release(address);
    }

private:
    struct Job {
        std::shared_ptr<Session> session;
        HttpRequest request;
    };
    // A handler thread waiting for work, on the idle stack.
    struct Idle {
        std::condition_variable cv;
        bool woken = false;
    };

    void accept();
    void admit(tcp::socket socket);
    void serve_queue();

    // Declared before the I/O context: sessions that its destruction ends
    // still give back what they hold.
    ServerContext ctx_;
    std::atomic<std::uint64_t> body_memory_{0};
    std::mutex limits_mutex_;
    platform::ConnectionLimits limits_;
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::unique_ptr<asio::steady_timer> retry_;
    std::mutex mutex_;
    std::vector<Idle*> idle_;  // the most recently idle last
    std::deque<Job> queue_;
    bool stopping_ = false;
};

using Server = HttpServerControl::Server;

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Server& server, std::string address, uint16_t port, bool own)
        : stream_(std::move(socket)), server_(server), address_(std::move(address)), own_(own) {
        client_ = address_ + ":" + std::to_string(port);
    }
    ~Session() {
        release_body_memory();
        server_.connection_closed(address_);
    }

    void start() { read_header(); }

    // On the handler thread, while the I/O thread leaves this connection
    // alone (nothing is being read or written on it, no deadline runs): the
    // reply goes out as far as the socket takes it at once, saving the hop
    // to the I/O thread before the client sees it; the I/O thread then
    // writes any rest and reads the next request.
    void reply(HttpResponse res) {
        upload_.reset();
        release_body_memory();
        close_after_ = !keep_alive_;
        build_message(std::move(res), close_after_, [this](auto& message) { send_from_handler(message); });
    }

private:
    void read_header() {
        request_ = HttpRequest{};
        // A reply written before the next request's line is known (a
        // malformed request, oversized headers) is a full one, whatever the
        // previous request on this connection was.
        head_method_ = false;
        to_file_ = false;
        upload_.reset();
        text_.reset();
        file_.reset();
        release_body_memory();
        head_.emplace();
        head_->header_limit(kHeaderLimit);
        // Our own limits are checked once the route is known.
        head_->body_limit(std::max(kBodyLimit, kUploadLimit));
        if (buffer_.size() > 0) {
            // The next request has begun arriving already.
            stream_.expires_after(server_.context().header_timeout);
            return parse_header();
        }
        // An idle connection keeps no more than an empty buffer.
        buffer_.shrink_to_fit();
        stream_.expires_after(server_.context().idle_timeout);
        read_header_some(true);
    }

    // The header a piece at a time, each piece's memory counted before it is
    // read. The first byte of a request starts its header deadline.
    void read_header_some(bool first) {
        auto room = buffer_.prepare(kHeaderChunk);
        if (!hold_body_memory(buffer_.capacity())) return busy();
        stream_.async_read_some(room, [self = shared_from_this(), first](error_code ec, std::size_t n) {
            self->buffer_.commit(n);
            if (ec) {
                // Closed between requests, or part-way through a header.
                if (ec == asio::error::eof || self->buffer_.size() == 0) return self->close();
                return self->read_failed(ec);
            }
            if (first) self->stream_.expires_after(self->server_.context().header_timeout);
            self->parse_header();
        });
    }

    void parse_header() {
        error_code ec;
        const std::size_t used = head_->put(buffer_.data(), ec);
        if (ec == http::error::need_more) return read_header_some(false);
        if (ec) return read_failed(ec);
        buffer_.consume(used);
        on_header({});
    }

    void on_header(error_code ec) {
        stream_.expires_never();
        if (ec) return read_failed(ec);
        const auto& h = head_->get();
        request_.method = std::string(h.method_string());
        request_.target = std::string(h.target());
        for (const auto& field : h) request_.headers.emplace_back(field.name_string(), field.value());
        request_.client = client_;
        keep_alive_ = h.keep_alive();
        version_ = h.version();
        head_method_ = request_.method == "HEAD";

        // Refused before any byte of the body is read.
        if (auto refusal = access_refusal(request_.header("Host"), request_.header("Origin"),
                                          server_.context().host_name))
            return write(respond_error_status(403, *refusal), !keep_alive_ || !head_->is_done());

        const RouteMatch match = route_request(request_.method, request_.target);
        to_file_ = match.kind == RouteKind::Api && match.route->body == BodyStore::File;
        limit_ = to_file_ ? kUploadLimit : kBodyLimit;
        const auto length = head_->content_length();
        if (length && *length > limit_) return too_large();
        // A body kept in memory takes its declared length at once (the
        // parser reserves that much); a chunked one takes memory as it comes.
        if (!to_file_ && !hold_body_memory(length.value_or(0))) return busy();

        auto expect = h[http::field::expect];
        if (!head_->is_done() && iequals(expect, "100-continue")) {
            continue_.emplace(http::status::continue_, version_);
            stream_.expires_after(server_.context().transfer_timeout);
            http::async_write(stream_, *continue_, [self = shared_from_this()](error_code ec, std::size_t) {
                if (ec) return self->close();
                self->read_body();
            });
            return;
        }
        read_body();
    }

    void read_body() {
        if (!to_file_) {
            text_.emplace(std::move(*head_));
            text_->body_limit(limit_);
            return read_body_some(*text_);
        }
        upload_ = UploadFile::create();
        const int fd = upload_ ? upload_->open_for_writing() : -1;
        if (fd < 0) return write(respond_error_status(500, "Cannot store the upload"), true);
        file_.emplace(std::move(*head_));
        file_->body_limit(limit_);
        beast::file file;
        file.native_handle(fd);
        error_code ec;
        file_->get().body().reset(std::move(file), ec);
        if (ec) return write(respond_error_status(500, "Cannot store the upload"), true);
        read_body_some(*file_);
    }

    // The body a piece at a time, each piece under the transfer deadline: a
    // client that stops sending is cut off, one that keeps sending is not.
    template <class Parser>
    void read_body_some(Parser& parser) {
        if (parser.is_done()) return on_body({});
        stream_.expires_after(server_.context().transfer_timeout);
        http::async_read_some(stream_, buffer_, parser,
                              [self = shared_from_this(), &parser](error_code ec, std::size_t) {
                                  if (ec) return self->on_body(ec);
                                  if (!self->to_file_ && !self->hold_body_memory(parser.get().body().size()))
                                      return self->busy();
                                  self->read_body_some(parser);
                              });
    }

    void on_body(error_code ec) {
        if (ec) return read_failed(ec);
        // The handler may take its time; that is no client's stall.
        stream_.expires_never();
        if (to_file_) {
            file_->get().body().close();
            request_.upload = upload_;
        } else {
            request_.body = std::move(text_->get().body());
        }
        server_.enqueue(shared_from_this(), std::move(request_));
    }

    void read_failed(error_code ec) {
        if (ec == http::error::body_limit) return too_large();
        if (ec == http::error::header_limit) return write(respond_error_status(431, "Request header too large"), true);
        // The disk holding an upload filled up: the client is still there
        // and must learn why, rather than see its connection drop.
        if (to_file_ && is_storage_error(ec))
            return write(respond_error_status(500, "Cannot store the upload: " + ec.message()), true);
        // A malformed request gets an answer; a client that went away does not.
        if (ec.category() == http::make_error_code(http::error::bad_method).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message)
            return write(respond_error_status(400, "Bad request: " + ec.message()), true);
        close();
    }

    void too_large() {
        write(respond_error_status(413, "Request body too large (limit " + mib(limit_) + ")"), true);
    }

    void busy() {
        text_.reset();
        release_body_memory();
        write(respond_error_status(503, std::string(kBusyMessage)), true);
    }

    // Makes this connection's share of body memory at least `bytes`.
    bool hold_body_memory(std::uint64_t bytes) {
        if (bytes <= body_memory_) return true;
        if (!server_.take_body_memory(bytes - body_memory_, own_)) return false;
        body_memory_ = bytes;
        return true;
    }

    void release_body_memory() {
        if (body_memory_ == 0) return;
        server_.give_back_body_memory(body_memory_);
        body_memory_ = 0;
    }

    // The reply a piece at a time under the transfer deadline, so a client
    // that stops reading does not hold its reply in memory for ever.
    template <class Message>
    void write_message(Message& message) {
        using Serializer = http::serializer<false, typename Message::body_type, typename Message::fields_type>;
        write_some(std::make_shared<Serializer>(message));
    }

    template <class Serializer>
    void write_some(std::shared_ptr<Serializer> serializer) {
        stream_.expires_after(server_.context().transfer_timeout);
        auto& sr = *serializer;
        http::async_write_some(stream_, sr,
                               [self = shared_from_this(), serializer = std::move(serializer)](
                                   error_code ec, std::size_t) mutable {
                                   if (ec || serializer->is_done()) {
                                       serializer.reset();  // before the message it refers to goes
                                       return self->on_write(ec);
                                   }
                                   self->write_some(std::move(serializer));
                               });
    }

    template <class Message>
    void send_from_handler(Message& message) {
        using Serializer = http::serializer<false, typename Message::body_type, typename Message::fields_type>;
        auto serializer = std::make_shared<Serializer>(message);
        ImmediateWriter writer{stream_.socket().native_handle()};
        error_code ec;
        while (!ec && !serializer->is_done()) http::write_some(writer, *serializer, ec);
        if (ec == asio::error::would_block) ec = {};
        asio::post(server_.io(), [self = shared_from_this(), serializer = std::move(serializer), ec]() mutable {
            if (ec || serializer->is_done()) {
                serializer.reset();
                return self->on_write(ec);
            }
            self->write_some(std::move(serializer));
        });
    }

    // The reply as the message to write, handed to `then`.
    template <class Then>
    void build_message(HttpResponse res, bool close_after, Then&& then) {
        if (head_method_) {
            // HEAD: the same headers, the length of the body that GET would get, no body.
            auto& out = head_out_.emplace();
            out.version(version_);
            out.result(res.status);
            for (auto& [name, value] : res.headers) out.set(name, value);
            out.content_length(res.body.size());
            out.keep_alive(!close_after);
            return then(out);
        }
        auto& out = out_.emplace();
        out.version(version_);
        out.result(res.status);
        for (auto& [name, value] : res.headers) out.set(name, value);
        out.body() = std::move(res.body);
        out.keep_alive(!close_after);
        out.prepare_payload();
        then(out);
    }

    void write(HttpResponse res, bool close_after) {
        close_after_ = close_after;
        build_message(std::move(res), close_after, [this](auto& message) { write_message(message); });
    }

    void on_write(error_code ec) {
        stream_.expires_never();
        out_.reset();
        head_out_.reset();
        if (ec) return close();
        if (close_after_) return linger_close();
        read_header();
    }

    // After a final reply on a connection whose request may still be
    // arriving (a refused or oversized body), stop sending but read and drop
    // what comes for a moment: closing with unread input would reset the
    // connection and could destroy the reply before the client reads it.
    void linger_close() {
        upload_.reset();
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLinger);
        drain();
    }

    void drain() {
        stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec) return self->close();
            self->drain();
        });
    }

    void close() {
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
        upload_.reset();
    }

    beast::tcp_stream stream_;
    Server& server_;
    std::string address_;  // the peer's, as the connection caps count it
    bool own_;             // from this machine's own programs
    beast::flat_buffer buffer_;
    std::array<char, 16 * 1024> scratch_;
    std::optional<http::request_parser<http::empty_body>> head_;
    std::optional<http::request_parser<http::string_body>> text_;
    std::optional<http::request_parser<http::file_body>> file_;
    std::optional<http::response<http::empty_body>> continue_;
    std::optional<http::response<http::string_body>> out_;
    std::optional<http::response<http::empty_body>> head_out_;
    std::shared_ptr<UploadFile> upload_;
    HttpRequest request_;
    std::string client_;
    std::uint64_t limit_ = kBodyLimit;
    std::uint64_t body_memory_ = 0;  // taken from the server's account
    unsigned version_ = 11;
    bool keep_alive_ = true;
    bool head_method_ = false;
    bool to_file_ = false;
    bool close_after_ = false;
};

void Server::accept() {
    acceptor_.async_accept([this](error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (!ec) {
            admit(std::move(socket));
            return accept();
        }
        // Out of descriptors or the like: wait a moment rather than spin.
        retry_ = std::make_unique<asio::steady_timer>(io_, std::chrono::milliseconds(100));
        retry_->async_wait([this](error_code wait_ec) {
            if (!wait_ec) accept();
        });
    });
}

void Server::admit(tcp::socket socket) {
    close_on_exec(socket.native_handle());
    error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec) return;  // already gone
    const std::string address = peer.address().to_string();
    const bool own = platform::is_own_machine_address(address);
    {
        std::lock_guard lock(limits_mutex_);
        if (!limits_.admit(address, own)) return refuse_connection(socket);
    }
    // Replies go out whole; waiting to coalesce them only adds latency.
    socket.set_option(tcp::no_delay(true), ec);
    std::make_shared<Session>(std::move(socket), *this, address, peer.port(), own)->start();
}

void Server::serve_queue() {
    Idle me;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            while (!stopping_ && queue_.empty()) {
                me.woken = false;
                idle_.push_back(&me);
                me.cv.wait(lock, [&] { return me.woken || stopping_; });
                if (!me.woken) std::erase(idle_, &me);
            }
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        HttpResponse res = dispatch_request(ctx_, job.request);
        // The request goes (and an upload file with it) before the reply is
        // sent, so no client ever sees a reply while the file still exists.
        auto session = std::move(job.session);
        job = Job{};
        session->reply(std::move(res));
    }
}

void Server::run() {
    auto work = asio::make_work_guard(io_);
    accept();
    std::thread io_thread([this] {
        for (;;) {
            try {
                io_.run();
                return;
            } catch (const std::exception& e) {
                std::cerr << "[Zelvora] HTTP connection error: " << e.what() << std::endl;
            }
        }
    });
    std::vector<std::thread> handlers;
    for (unsigned i = 1; i < std::max(1u, ctx_.handler_threads); ++i) handlers.emplace_back([this] { serve_queue(); });
    serve_queue();
    for (auto& t : handlers) t.join();
    io_.stop();
    io_thread.join();
    std::lock_guard lock(mutex_);
    queue_.clear();
}

struct HttpServerControlAccess {
    static void settle(HttpServerControl* control, std::optional<uint16_t> port, Server* server) {
        if (!control) return;
        {
            std::lock_guard lock(control->mutex_);
            control->settled_ = true;
            control->port_ = port;
            control->server_ = server;
            if (server && control->stop_requested_) server->stop();
        }
        control->cv_.notify_all();
    }
    static void release(HttpServerControl* control) {
        if (!control) return;
        std::lock_guard lock(control->mutex_);
        control->server_ = nullptr;
    }
};

std::optional<uint16_t> HttpServerControl::wait_until_bound() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return settled_; });
    return port_;
}

void HttpServerControl::stop() {
    std::lock_guard lock(mutex_);
    stop_requested_ = true;
    if (server_) server_->stop();
}

std::string own_host_name() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

Status serve_http(ServerContext ctx, const BindPlan& plan, std::shared_ptr<HttpServerControl> control) {
    // A peer that closes early must not end the process.
    signal(SIGPIPE, SIG_IGN);
    if (ctx.host_name.empty()) ctx.host_name = own_host_name();
    Server server(std::move(ctx));
    error_code ec = server.bind(plan.primary, plan.port);
    if (!ec) {
        // One write per line: the port-9000 thread prints at the same time.
        std::cout << ("[Zelvora] HTTP Server listening on all interfaces http://" + plan.primary + ":" +
                      std::to_string(server.port()) + "\n")
                  << std::flush;
    } else {
        std::cout << ("[Zelvora] Falling back to localhost http://" + plan.fallback + ":" +
                      std::to_string(plan.port) + "\n")
                  << std::flush;
        ec = server.bind(plan.fallback, plan.port);
        if (ec) {
            HttpServerControlAccess::settle(control.get(), std::nullopt, nullptr);
            return fail(plan.fallback + ":" + std::to_string(plan.port) + ": " + ec.message());
        }
    }
    HttpServerControlAccess::settle(control.get(), server.port(), &server);
    server.run();
    HttpServerControlAccess::release(control.get());
    return {};
}

Status start_http_server(ServerContext ctx, uint16_t port, std::shared_ptr<HttpServerControl> control) {
    BindPlan plan;
    plan.port = port;
    ctx.http_port = port;  // the LAN address that phones open names it
    return serve_http(std::move(ctx), plan, std::move(control));
}

Status start_http_server(std::shared_ptr<Database> db, std::shared_ptr<Port9000State> port9000, uint16_t port,
                         std::shared_ptr<HttpServerControl> control) {
    ServerContext ctx;
    ctx.db = std::move(db);
    ctx.port9000 = std::move(port9000);
    return start_http_server(std::move(ctx), port, std::move(control));
}

}  // namespace zelvora
