/*
 * Looks up headers for requests and replies, and manages the private temporary file behind a large
 * upload. An UploadFile exists only once its folder and file do, and its destructor removes both.
 */
#include "server/http_message.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "platform/private_temp.h"

namespace zelvora {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The view points into `headers`, so it must not outlive them or a change to them. An empty value
// is still found, unlike a missing header.
std::optional<std::string_view> find_header(const std::vector<std::pair<std::string, std::string>>& headers,
                                            std::string_view name) {
    for (const auto& [key, value] : headers)
        if (iequals(key, name)) return std::string_view(value);
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
    return find_header(headers, name);
}

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
    return find_header(headers, name);
}

std::shared_ptr<UploadFile> UploadFile::create() {
    std::error_code ec;
    const std::string made = platform::make_private_temp_folder(platform::kUploadFolder);  // 0700
    if (made.empty()) return nullptr;
    std::filesystem::path dir = made;
    std::filesystem::path file = dir / "body";
    // O_EXCL makes this fail if the name already exists, even as a symbolic link.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::filesystem::remove(dir, ec);
        return nullptr;
    }
    ::close(fd);
    // The constructor is private, so std::make_shared cannot be used.
    return std::shared_ptr<UploadFile>(new UploadFile(std::move(dir), std::move(file)));
}

UploadFile::~UploadFile() {
    std::error_code ec;
    // The file goes first, because remove() deletes only empty folders. The error_code overloads
    // keep file system errors from throwing out of the destructor.
    std::filesystem::remove(file_, ec);
    std::filesystem::remove(dir_, ec);
}

// Without O_CREAT, a file that is gone gives -1 and is not made anew.
int UploadFile::open_for_writing() const {
    return ::open(file_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
}

}  // namespace zelvora
