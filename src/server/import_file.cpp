#include "server/import_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/utf8.h"
#include "tally_xml/port9000_server.h"

namespace zelvora {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Byte length of the character at text[pos] when it is white space, else 0.
std::size_t space_at(std::string_view text, std::size_t pos) {
    char32_t c = 0;
    const std::size_t n = platform::utf8_sequence_length(text, pos, &c);
    return n > 0 && is_white_space(c) ? n : 0;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

ImportFileRead failure(ImportFileFailure kind, std::string detail = {}) {
    ImportFileRead out;
    out.failure = kind;
    out.detail = std::move(detail);
    return out;
}

}  // namespace

// A path copied out of a file manager or a chat can carry no-break spaces
// at its ends as well as ASCII blanks.
std::string trim_path(std::string_view path) {
    std::size_t begin = 0;
    while (begin < path.size()) {
        const std::size_t n = space_at(path, begin);
        if (n == 0) break;
        begin += n;
    }
    std::size_t end = begin;
    for (std::size_t i = begin; i < path.size();) {
        const std::size_t n = space_at(path, i);
        if (n > 0) {
            i += n;
            continue;
        }
        const std::size_t len = platform::utf8_sequence_length(path, i);
        i += len > 0 ? len : 1;
        end = i;
    }
    return std::string(path.substr(begin, end - begin));
}

bool is_forbidden_import_path(std::string_view trimmed) {
    if (trimmed.find('\0') != std::string_view::npos) return true;
    return trimmed.size() >= 2 && (trimmed.starts_with("\\\\") || trimmed.starts_with("//"));
}

Result<std::string> read_body_prefix(const HttpRequest& request, std::size_t limit) {
    std::string text = request.body.substr(0, limit);
    if (!port9000::is_valid_utf8(text)) return fail("request body is not valid UTF-8");
    return text;
}

ImportFileRead read_import_file(const std::string& path, std::uint64_t limit) {
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for ever.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) return failure(ImportFileFailure::Unreadable, std::strerror(error));
        return failure(ImportFileFailure::NotRegular);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failure(ImportFileFailure::NotRegular);
    if (static_cast<std::uint64_t>(st.st_size) > limit) return failure(ImportFileFailure::TooLarge);

    // Read one byte past the limit so that a file that grew since fstat is
    // still refused rather than cut.
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure(ImportFileFailure::Unreadable, std::strerror(errno));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > limit) return failure(ImportFileFailure::TooLarge);
    }
    if (!port9000::is_valid_utf8(text))
        return failure(ImportFileFailure::Unreadable, "the file is not valid UTF-8 text");
    ImportFileRead out;
    out.text = std::move(text);
    return out;
}

}  // namespace zelvora
