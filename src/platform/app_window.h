#pragma once
// The application window: the page in a Chromium-class browser started in
// application mode, with a profile folder of its own under the data folder.
// Without a display the page's address is written to standard output
// instead, and the servers run on for clients elsewhere.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::platform {

// The browsers looked for on PATH, in this order.
inline const std::vector<std::string>& browser_candidates() {
    static const std::vector<std::string> names = {
        "microsoft-edge-stable", "microsoft-edge", "chromium", "chromium-browser", "google-chrome-stable",
        "google-chrome"};
    return names;
}

// The opener used when no browser is found.
inline constexpr std::string_view kFallbackOpener = "xdg-open";

// What the window launcher takes from its surroundings.
struct WindowEnvironment {
    std::string path;      // PATH
    bool display = false;  // DISPLAY or WAYLAND_DISPLAY set
    bool root = false;     // running as root: Chromium refuses its sandbox

    static WindowEnvironment current();
};

struct BrowserProcess {
    pid_t pid = -1;
};

// The line written when no window can be shown.
std::string address_line(std::string_view url);

// The browser's command line after the program name.
std::vector<std::string> app_window_arguments(std::string_view url, const std::string& profile_dir, bool root);

// Sets "maximized" to true in the profile's Default/Preferences when that
// file exists and is UTF-8 text; the file is written back whenever it was
// read. Every failure is ignored and no folder is created.
void rewrite_window_preferences(const std::filesystem::path& profile_dir);

// UTF-8 well-formedness (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool is_utf8(std::string_view text);

// Opens the page `url` in an application window. Returns the browser when
// one was started; nothing when the fallback opener was used or there is no
// display (the address line then goes to `out`). Never fails.
std::optional<BrowserProcess> launch_app_window(const std::string& url, const std::filesystem::path& data_dir,
                                                const WindowEnvironment& env, std::ostream& out);
std::optional<BrowserProcess> launch_app_window(const std::string& url, const std::filesystem::path& data_dir);

}  // namespace zelvora::platform
