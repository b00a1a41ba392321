#pragma once
// Reading the Tally XML file that an import request names. The one handler
// thread must not hang on the file nor be sent somewhere else between a check
// and the read: the file is opened once, without blocking, and every check is
// made on that open descriptor.
#include <cstdint>
#include <string>
#include <string_view>

#include "models/result.h"
#include "server/http_message.h"

namespace zelvora {

inline constexpr std::size_t kImportBodyLimit = 10u * 1024u * 1024u;      // request body read
inline constexpr std::uint64_t kImportFileLimit = 50ull * 1024u * 1024u;  // file size accepted

// White space removed from both ends.
std::string trim_path(std::string_view path);

// A network path (starting with two slashes of either kind) or a path with
// a NUL in it.
bool is_forbidden_import_path(std::string_view trimmed);

// At most the first `limit` bytes of the body, as UTF-8 text.
Result<std::string> read_body_prefix(const HttpRequest& request, std::size_t limit);

enum class ImportFileFailure {
    None,
    NotRegular,  // missing, a folder, a FIFO, a device, or not readable as to its kind
    TooLarge,    // over the size limit
    Unreadable,  // a read error or text that is not UTF-8; `detail` says which
};

struct ImportFileRead {
    ImportFileFailure failure = ImportFileFailure::None;
    std::string detail;
    std::string text;
    bool ok() const { return failure == ImportFileFailure::None; }
};

ImportFileRead read_import_file(const std::string& path, std::uint64_t limit = kImportFileLimit);

}  // namespace zelvora
