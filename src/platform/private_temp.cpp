#include "platform/private_temp.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace zelvora::platform {

namespace {

constexpr std::string_view kPrefix = "zelvora-";
constexpr std::size_t kRandomPart = 6;  // mkdtemp's XXXXXX

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The maker's process id, when `name` is one of our folders.
std::optional<pid_t> maker_of(std::string_view name) {
    if (!name.starts_with(kPrefix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    bool known = false;
    for (std::string_view kind : {kUploadFolder, kBackupFolder}) {
        if (name.size() > kind.size() && name.starts_with(kind) && name[kind.size()] == '-') {
            name.remove_prefix(kind.size() + 1);
            known = true;
            break;
        }
    }
    if (!known) return std::nullopt;
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return std::nullopt;
    long long pid = 0;
    for (char c : name.substr(0, dash)) {
        if (!is_digit(c)) return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    const std::string_view random = name.substr(dash + 1);
    if (random.size() != kRandomPart) return std::nullopt;
    for (char c : random)
        if (!is_alnum(c)) return std::nullopt;
    if (pid <= 0) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Only a process that certainly no longer exists counts as gone; one that
// merely cannot be signalled (another user's) is still running.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::filesystem::path temp_folder() {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : base;
}

std::string make_private_temp_folder(std::string_view kind) {
    std::string templ =
        (temp_folder() / (std::string(kPrefix) + std::string(kind) + "-" + std::to_string(::getpid()) + "-XXXXXX"))
            .string();
    if (!::mkdtemp(templ.data())) return {};
    return templ;
}

std::size_t remove_leftover_temp_folders(const std::filesystem::path& base) {
    std::size_t removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(base, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const auto pid = maker_of(it->path().filename().string());
        if (!pid || *pid == ::getpid() || !process_gone(*pid)) continue;
        // Not through a link, and only our own user's: in a shared /tmp
        // nobody else can rename or replace an entry that is ours.
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        std::error_code remove_ec;
        std::filesystem::remove_all(it->path(), remove_ec);
        if (!remove_ec) ++removed;
    }
    return removed;
}

}  // namespace zelvora::platform
