/*
 * Exercises the program search, the process start, the browser profile edit and the window launch
 * built on them, with real files and real child processes in temporary folders. Shell stubs take
 * the place of browsers and write down the arguments they get, so a launch is judged by what the
 * child received. A child runs on its own after the start, so the tests poll for its traces with a
 * deadline. Each started process whose id comes back is handed to release_process, which sees to
 * it that it is reaped.
 */
#include "platform/app_window.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace zelvora::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zelvora::testing::TempDir;

// A missing or unreadable file gives an empty string, not an error; callers that must tell the two
// apart check that the file exists first.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_text(const fs::path& file, const std::string& text, fs::perms perms = fs::perms::owner_read |
                                                                                  fs::perms::owner_write) {
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement. The text is then on file before the
    // permissions change, and a stub is no longer open for writing when it is run, which Linux
    // would refuse.
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, perms);
}

// Polls every 10 ms for at most 10 s. The condition is tested before the clock, so one that
// already holds returns without any wait, and the steady clock keeps the limit unaffected by
// changes to the system time.
template <class F>
bool eventually(F&& ready) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

constexpr auto kExecutable = fs::perms::owner_all;

// A program that writes its arguments, one per line, to <name>.args beside itself.
void stub_program(const fs::path& dir, const std::string& name) {
    // The quoted "$@" keeps each argument whole and printf repeats its format for each, so "two
    // words" stays one line. The output path stands in single quotes in the script, so the folder
    // name must not hold one.
    write_text(dir / name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir / (name + ".args")).string() + "'\n",
               kExecutable);
}

std::optional<std::string> recorded_args(const fs::path& dir, const std::string& name) {
    const fs::path file = dir / (name + ".args");
    // The shell creates the output file before printf fills it, so existence alone could catch it
    // empty. Even a call without arguments writes a newline, so an empty file means the stub is
    // not done.
    if (!eventually([&] { return fs::exists(file) && !read_text(file).empty(); })) return std::nullopt;
    return read_text(file);
}

TEST(Utf8Test, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string text;
        bool ok;
    };
    // An overlong form spells a character in more bytes than it needs: C0 AF would decode to 2F, a
    // plain slash. ED A0 80 would be D800, and F4 90 80 80 would be 110000, one past the last code
    // point.
    const Case cases[] = {
        {"", true},
        {"plain {\"maximized\":false}", true},
        {"\xE2\x82\xB9 \xE0\xA4\x85 \xF0\x9F\x98\x80", true},  // rupee sign, Devanagari, emoji
        {"\xC3", false},                                      // cut short
        {"\xC0\xAF", false},                                  // overlong
        {"\xE0\x80\xAF", false},                              // overlong
        {"\xED\xA0\x80", false},                              // surrogate
        {"\xF4\x90\x80\x80", false},                          // past U+10FFFF
        {"\x80", false},                                      // stray continuation
        {"\xFF\xFE{}", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_utf8(c.text), c.ok) << c.text;
}

TEST(WindowPreferencesTest, SetsBothSpellingsOfMaximizedAndLeavesTheRest) {
    struct Case {
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {R"({"a":{"maximized":false},"b":{"maximized": false},"c":{"maximized":false}})",
         R"({"a":{"maximized":true},"b":{"maximized": true},"c":{"maximized":true}})"},
        {R"({"maximized":true,"name":"Shop \u20b9"})", R"({"maximized":true,"name":"Shop \u20b9"})"},
        {R"({"maximized":  false,"maximized" :false})", R"({"maximized":  false,"maximized" :false})"},
        {"", ""},
        // Not UTF-8: left exactly as it was.
        {"{\"maximized\":false}\xFF", "{\"maximized\":false}\xFF"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, so no profile carries over to the next.
        TempDir tmp;
        const fs::path prefs = tmp.path() / "Default" / "Preferences";
        write_text(prefs, c.before);
        rewrite_window_preferences(tmp.path());
        EXPECT_EQ(read_text(prefs), c.after) << c.before;
    }
}

TEST(WindowPreferencesTest, MissingProfileIsNotCreated) {
    TempDir tmp;
    rewrite_window_preferences(tmp.path() / "edge_profile");
    EXPECT_FALSE(fs::exists(tmp.path() / "edge_profile"));
}

TEST(FindOnPathTest, FirstExecutableFileInPathOrder) {
    TempDir tmp;
    const fs::path a = tmp.path() / "a", b = tmp.path() / "b", c = tmp.path() / "c";
    // Written without execute permission, so the search has to go on past the first folder that
    // holds the name.
    write_text(a / "tool", "not executable");
    // Folders normally carry execute bits too, so a check of permissions alone would take this one
    // for a program.
    fs::create_directories(b / "tool");  // a folder of that name
    write_text(c / "tool", "#!/bin/sh\n", kExecutable);
    write_text(a / "other", "#!/bin/sh\n", kExecutable);

    const std::string path = a.string() + ":" + b.string() + ":" + c.string();
    EXPECT_EQ(find_on_path("tool", path), c / "tool");
    EXPECT_EQ(find_on_path("other", path), a / "other");
    EXPECT_EQ(find_on_path("missing", path), std::nullopt);
    EXPECT_EQ(find_on_path("tool", ""), std::nullopt);
    EXPECT_EQ(find_on_path("a/tool", path), std::nullopt);
}

TEST(ExecutableFolderTest, IsTheFolderOfThisTest) {
    // On Linux this link names the running binary, whatever the working directory is.
    EXPECT_EQ(executable_folder(), fs::read_symlink("/proc/self/exe").parent_path());
}

TEST(SpawnTest, ArgumentsPassUnchangedWithoutAShell) {
    TempDir tmp;
    stub_program(tmp.path(), "tool");
    // A shell would split, expand or interpret each of these: the ampersand, the space, the
    // variable, and the quotes with the semicolon and pipe.
    const std::vector<std::string> args = {"http://127.0.0.1:9191/?a=1&b=2", "two words", "$HOME", "'\";|"};
    const auto pid = spawn_detached(tmp.path() / "tool", args);
    ASSERT_TRUE(pid);
    release_process(*pid);
    EXPECT_EQ(recorded_args(tmp.path(), "tool"), "http://127.0.0.1:9191/?a=1&b=2\ntwo words\n$HOME\n'\";|\n");
}

TEST(SpawnTest, ReportsAProgramThatCannotStart) {
    TempDir tmp;
    // The literal is split because E is a hex digit and would otherwise become part of the \x7f
    // escape. The file may be executed but has no valid program header, so the failure comes from
    // the exec itself.
    write_text(tmp.path() / "garbage", "\x7f" "ELF not really", kExecutable);
    std::string error;
    EXPECT_FALSE(spawn_detached(tmp.path() / "missing", {}, &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(spawn_detached(tmp.path() / "garbage", {}, &error));
    EXPECT_FALSE(error.empty());
}

TEST(SpawnTest, ReleasedChildIsReapedWhenItEnds) {
    const auto pid = spawn_detached("/bin/true", {});
    ASSERT_TRUE(pid);
    // Signal 0 delivers nothing and only asks whether the process id exists. A zombie still counts
    // as existing, so ESRCH below shows that the child was waited for, not merely that it ended.
    release_process(*pid);
    // A child nobody waits for would stay behind as a zombie.
    EXPECT_TRUE(eventually([&] { return ::kill(*pid, 0) != 0 && errno == ESRCH; }));
}

// Gives each launch test its own program folder and data folder, both of them only names until a
// test writes into them, and a stream that catches the launcher's messages.
class LaunchTest : public ::testing::Test {
protected:
    WindowEnvironment env(bool display) const {
        WindowEnvironment e;
        // The search path is this one folder, so browsers installed on the machine are not found
        // or started.
        e.path = bin().string();
        e.display = display;
        // Set here so that the expected arguments do not depend on the user who runs the tests.
        e.root = false;
        return e;
    }
    fs::path bin() const { return tmp.path() / "bin"; }
    fs::path data() const { return tmp.path() / "data"; }

    TempDir tmp;
    std::ostringstream out;
};

TEST_F(LaunchTest, WithoutDisplayWritesTheAddressAndStartsNothing) {
    stub_program(bin(), "chromium");
    stub_program(bin(), std::string(kFallbackOpener));
    EXPECT_FALSE(launch_app_window("http://127.0.0.1:9191", data(), env(false), out));
    EXPECT_EQ(out.str(), "[Zelvora] Open the page in a browser: http://127.0.0.1:9191\n");
    // Something that must not happen cannot be polled for, so a wrongly started stub gets a moment
    // to leave its file.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(bin() / "chromium.args"));
    EXPECT_FALSE(fs::exists(bin() / "xdg-open.args"));
}

TEST_F(LaunchTest, ProfileIsSetMaximizedEvenWithoutDisplay) {
    const fs::path prefs = data() / "edge_profile" / "Default" / "Preferences";
    // The file has to exist beforehand, because the edit does not create a missing profile.
    write_text(prefs, R"({"maximized":false})");
    EXPECT_FALSE(launch_app_window("http://127.0.0.1:9191", data(), env(false), out));
    EXPECT_EQ(read_text(prefs), R"({"maximized":true})");
}

TEST_F(LaunchTest, FirstBrowserThatStartsGetsTheWindow) {
    // The first candidate exists but is no program; the next one on the list
    // that starts is used, and later ones are not.
    write_text(bin() / "microsoft-edge-stable", "\x7f" "ELF not really", kExecutable);
    stub_program(bin(), "chromium");
    stub_program(bin(), "google-chrome");
    auto e = env(true);
    // Running as root is what adds --no-sandbox at the end of the expected arguments; Chromium
    // does not start as root without it.
    e.root = true;

    const auto browser = launch_app_window("http://127.0.0.1:9191", data(), e, out);
    ASSERT_TRUE(browser);
    release_process(browser->pid);
    EXPECT_EQ(recorded_args(bin(), "chromium"), "--app=http://127.0.0.1:9191\n--start-maximized\n--user-data-dir=" +
                                                    (data() / "edge_profile").string() +
                                                    "\n--disable-extensions\n--no-sandbox\n");
    EXPECT_FALSE(fs::exists(bin() / "google-chrome.args"));
    EXPECT_EQ(out.str(), "");
}

TEST_F(LaunchTest, NoBrowserFallsBackToTheOpenerWithTheAddressAsOneArgument) {
    stub_program(bin(), std::string(kFallbackOpener));
    // The result is empty although the opener runs: only a browser started by the launcher gives
    // back a process.
    EXPECT_FALSE(launch_app_window("http://127.0.0.1:9191", data(), env(true), out));
    EXPECT_EQ(recorded_args(bin(), "xdg-open"), "http://127.0.0.1:9191\n");
    EXPECT_EQ(out.str(), "");
    // The data folder is not created when no browser takes the profile.
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(LaunchTest, NothingToOpenWithWritesTheAddress) {
    // The program folder was never made, so both the browser search and the opener fail and the
    // address is printed, as without a display.
    EXPECT_FALSE(launch_app_window("http://127.0.0.1:9191", data(), env(true), out));
    EXPECT_EQ(out.str(), "[Zelvora] Open the page in a browser: http://127.0.0.1:9191\n");
}

}  // namespace
}  // namespace zelvora::platform
