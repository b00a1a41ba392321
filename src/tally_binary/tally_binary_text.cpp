// Text extraction, trimming, number and date rules and the bounded file
// read of the data-folder scan.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tally_binary/tally_binary_engine.h"

namespace zelvora {

// Turns the raw bytes of a data file into strings that can be classified: read_regular_file loads
// the bytes, this method picks out the text runs, and the trimmers and parse_decimal prepare
// single strings for the scan. The search moves one byte at a time, so text at an odd offset is
// found too. Two zero high bytes in a row are needed before a run is tried, and a run under four
// characters is dropped. The functions share no state.
std::vector<std::string> TallyBinaryEngine::extract_utf16_strings(std::string_view bytes) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::vector<std::string> runs;
    std::size_t i = 0;
    while (i + 1 < n) {
        if (d[i + 1] == 0 && i + 3 < n && d[i + 3] == 0) {
            std::string run;
            std::size_t j = i;
            while (j + 1 < n && d[j + 1] == 0 && d[j] >= 0x20 && d[j] <= 0x7E) {
                run.push_back(static_cast<char>(d[j]));
                j += 2;
            }
            if (run.size() >= 4) {
                runs.push_back(std::move(run));
                // Continue one byte past the start of the unit that broke the
                // run (that unit itself can start no run).
                i = j + 1 < n ? j + 1 : n;
                continue;
            }
        }
        ++i;
    }
    return runs;
}

namespace tally_binary {

namespace {

// Plain range tests, unlike the <cctype> calls, do not depend on the locale and accept negative
// char values.
bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The result is a view into the caller's text and must not outlive it. Text without a letter or
// digit gives an empty view.
std::string_view start_trim(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && !is_alnum(s[i])) ++i;
    return s.substr(i);
}

// Only white space goes from the end, so " (Acme Ltd.) " becomes "Acme Ltd.)".
std::string_view full_trim(std::string_view s) {
    s = start_trim(s);
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<double> parse_decimal(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && is_digit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and empty
    // text do not.
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
        std::size_t exp_digits = 0;
        while (k < n && is_digit(text[k])) ++k, ++exp_digits;
        // An exponent mark needs digits after it: "1e5" passes, "1e" and "1e+" are refused.
        if (exp_digits == 0) return std::nullopt;
        i = k;
    }
    if (i != n) return std::nullopt;
    // strtod on our own NUL-terminated copy: the text is already known to be
    // a plain decimal, so no locale-dependent or hexadecimal form gets in.
    const std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

Result<std::string> read_regular_file(const std::string& path, std::size_t limit) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the type check
    // below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail("Cannot open '" + path + "': " + std::strerror(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    // Asking the open descriptor, not the path, ensures that the file checked is the file read.
    if (::fstat(fd, &st) != 0) return fail("Cannot read '" + path + "': " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("'" + path + "' is not a regular file");

    std::string data;
    // The size only guides the reservation; the loop reads to the end of the file or the limit,
    // even if the file has grown or shrunk.
    const std::size_t expected = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    data.reserve(expected < limit ? expected : limit);
    char buffer[65536];
    while (data.size() < limit) {
        // The last piece is cut to what the limit still allows. A longer file is returned
        // truncated, without an error.
        const std::size_t want = std::min(sizeof buffer, limit - data.size());
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail("Cannot read '" + path + "': " + std::strerror(errno));
        }
        if (got == 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    return data;
}

}  // namespace tally_binary
}  // namespace zelvora
