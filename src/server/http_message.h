#pragma once
// A request as the route handlers see it, and the reply they build. The
// server turns the wire form into these and back; handlers never touch a
// socket.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvora {

// A private file that holds a large upload while it is handled: its folder is
// made by mkdtemp (0700), the file itself is 0600, and both are removed when
// the last holder lets go, whatever path the request took.
class UploadFile {
public:
    // Creates the folder and an empty file; returns nothing when the system
    // refuses either.
    static std::shared_ptr<UploadFile> create();
    ~UploadFile();
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;

    const std::filesystem::path& path() const { return file_; }
    // Opens the file for writing (O_CLOEXEC, O_TRUNC); the caller owns the
    // descriptor. -1 on failure.
    int open_for_writing() const;

private:
    UploadFile(std::filesystem::path dir, std::filesystem::path file)
        : dir_(std::move(dir)), file_(std::move(file)) {}
    std::filesystem::path dir_;
    std::filesystem::path file_;
};

struct HttpRequest {
    std::string method;  // the token as received: "GET", "PATCH", "BREW", ...
    std::string target;  // path and query exactly as received, not decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // the body, unless it was streamed to `upload`
    std::shared_ptr<const UploadFile> upload;  // set for bodies kept on disk
    std::string client;  // "address:port" of the peer

    // First header of that name (names compared without regard to case).
    std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpResponse {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    void set_header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
    std::optional<std::string_view> header(std::string_view name) const;
};

}  // namespace zelvora
