/*
 * Shows a page in a browser window of its own, and falls back first to the desktop's opener and
 * then to printing the address. The launcher edits the profile's saved window state, checks for a
 * display, then walks the candidate names until one can be spawned. What it needs to know of PATH,
 * display and user arrives in a WindowEnvironment, which the short overload fills from the running
 * process. A browser's process id goes back to the caller, while the opener's is handed to
 * release_process.
 */
#include "platform/app_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "platform/process.h"
#include "platform/utf8.h"

namespace zelvora::platform {

namespace fs = std::filesystem;

namespace {

// An empty value counts as unset, so DISPLAY="" does not pass for a display.
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Nothing means the file could not be opened or read; an empty file gives an empty string instead.
std::optional<std::string> read_file(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal can interrupt the read before any byte arrives; that is no failure, so the read
        // is tried again.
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
    // Without O_CREAT a missing file stays missing, so a profile that has never been used gets no
    // half-made preferences.
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return;
    std::size_t done = 0;
    // write may take fewer bytes than it was offered, so each round goes on from the count already
    // done.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is never scanned again and the
    // loop ends even if `to` contains `from`.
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

bool is_utf8(std::string_view text) { return is_valid_utf8(text); }

void rewrite_window_preferences(const fs::path& profile_dir) {
    const fs::path file = profile_dir / "Default" / "Preferences";
    auto text = read_file(file);
    if (!text || !is_utf8(*text)) return;
    replace_all(*text, "\"maximized\":false", "\"maximized\":true");
    // The match is on plain text, not on parsed JSON, so each spacing after the colon needs its
    // own pass, and the key is changed in whatever object it stands.
    replace_all(*text, "\"maximized\": false", "\"maximized\": true");
    write_file(file, *text);
}

std::optional<BrowserProcess> launch_app_window(const std::string& url, const fs::path& data_dir,
                                                const WindowEnvironment& env, std::ostream& out) {
    // The profile is mended whether or not a window can be shown now, so a
    // browser opened on it later still starts maximised.
    const fs::path profile = data_dir / "edge_profile";
    rewrite_window_preferences(profile);
    if (!env.display) {
        out << address_line(url) << std::endl;
        return std::nullopt;
    }

    const auto args = app_window_arguments(url, profile.string(), env.root);
    for (const auto& name : browser_candidates()) {
        const auto program = find_on_path(name, env.path);
        if (!program) continue;
        // A browser that is found but cannot be spawned does not end the search; the next name
        // gets its turn.
        if (auto pid = spawn_detached(*program, args)) return BrowserProcess{*pid};
    }

    // No browser of ours: let the desktop open the page its own way.
    if (const auto opener = find_on_path(std::string(kFallbackOpener), env.path)) {
        if (auto pid = spawn_detached(*opener, {url})) {
            // The opener's id is not returned, so nobody else could wait for it; the reaper takes
            // it over here.
            release_process(*pid);
            return std::nullopt;
        }
    }
    // Reached when neither a browser nor the opener could be started. The flush in std::endl gets
    // the line out even when output goes to a pipe.
    out << address_line(url) << std::endl;
    return std::nullopt;
}

std::optional<BrowserProcess> launch_app_window(const std::string& url, const fs::path& data_dir) {
    return launch_app_window(url, data_dir, WindowEnvironment::current(), std::cout);
}

}  // namespace zelvora::platform
