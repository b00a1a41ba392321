#include "platform/app_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "platform/process.h"

namespace zelvora::platform {

namespace fs = std::filesystem;

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::optional<std::string> read_file(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

void write_file(const fs::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

WindowEnvironment WindowEnvironment::current() {
    WindowEnvironment env;
    env.path = process_path();
    env.display = set("DISPLAY") || set("WAYLAND_DISPLAY");
    env.root = ::geteuid() == 0;
    return env;
}

std::string address_line(std::string_view url) {
    return "[Zelvora] Open the page in a browser: " + std::string(url);
}

std::vector<std::string> app_window_arguments(std::string_view url, const std::string& profile_dir, bool root) {
    std::vector<std::string> args = {"--app=" + std::string(url), "--start-maximized",
                                     "--user-data-dir=" + profile_dir, "--disable-extensions"};
    if (root) args.push_back("--no-sandbox");
    return args;
}

bool is_utf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

void rewrite_window_preferences(const fs::path& profile_dir) {
    const fs::path file = profile_dir / "Default" / "Preferences";
    auto text = read_file(file);
    if (!text || !is_utf8(*text)) return;
    replace_all(*text, "\"maximized\":false", "\"maximized\":true");
    replace_all(*text, "\"maximized\": false", "\"maximized\": true");
    write_file(file, *text);
}

std::optional<BrowserProcess> launch_app_window(const std::string& url, const fs::path& data_dir,
                                                const WindowEnvironment& env, std::ostream& out) {
    if (!env.display) {
        out << address_line(url) << std::endl;
        return std::nullopt;
    }

    const fs::path profile = data_dir / "edge_profile";
    rewrite_window_preferences(profile);
    const auto args = app_window_arguments(url, profile.string(), env.root);
    for (const auto& name : browser_candidates()) {
        const auto program = find_on_path(name, env.path);
        if (!program) continue;
        if (auto pid = spawn_detached(*program, args)) return BrowserProcess{*pid};
    }

    // No browser of ours: let the desktop open the page its own way.
    if (const auto opener = find_on_path(std::string(kFallbackOpener), env.path)) {
        if (auto pid = spawn_detached(*opener, {url})) {
            release_process(*pid);
            return std::nullopt;
        }
    }
    out << address_line(url) << std::endl;
    return std::nullopt;
}

std::optional<BrowserProcess> launch_app_window(const std::string& url, const fs::path& data_dir) {
    return launch_app_window(url, data_dir, WindowEnvironment::current(), std::cout);
}

}  // namespace zelvora::platform
