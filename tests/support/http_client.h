#pragma once
// A small blocking HTTP/1.1 client for tests of our servers on 127.0.0.1.
// Any method token and any raw target are sent as given; a failure to
// connect, send or read throws std::runtime_error.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvora::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    unsigned status = 0;
    HeaderList headers;
    std::string body;
    // First header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    bool has_header(std::string_view name) const { return header(name).has_value(); }
};

// One keep-alive connection; requests on it are sent one after another.
class HttpConnection {
public:
    explicit HttpConnection(uint16_t port, std::string address = "127.0.0.1");
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Sends "Host: <address>:<port>" unless `headers` names a Host (an empty
    // Host value leaves the header out altogether).
    HttpReply request(std::string_view method, std::string_view target, std::string_view body = {},
                      const HeaderList& headers = {});
    // Writes bytes as they stand.
    void send_raw(std::string_view bytes);
    // Reads one response; `head` for the reply to a HEAD request.
    HttpReply read_reply(bool head = false);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// One request on a fresh connection.
HttpReply http_request(uint16_t port, std::string_view method, std::string_view target, std::string_view body = {},
                       const HeaderList& headers = {});

// Raw bytes on a fresh connection, then one response.
HttpReply http_raw(uint16_t port, std::string_view bytes);

}  // namespace zelvora::testing
