/*
 * Locates programs on disk and starts them detached from this process. The path that
 * find_on_path() returns can go to spawn_detached(), which gathers the child's descriptors,
 * signals and session into spawn objects before a single posix_spawn call. The pid it returns is
 * still our child, so it needs release_process() or another wait.
 */
#include "platform/process.h"

#include <signal.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace zelvora::platform {

namespace fs = std::filesystem;

// Arenas that already exist stay, so this belongs before threads start allocating.
void bound_allocator_pools() { (void)::mallopt(M_ARENA_MAX, 4); }

fs::path executable_folder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return ".";
    fs::path parent = exe.parent_path();
    if (parent.empty()) return ".";
    return parent;
}

std::optional<fs::path> find_on_path(const std::string& name, const std::string& path_list) {
    // An absolute name would replace the folder when joined with it below, so a slash is refused.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::size_t start = 0;
    // The <= lets an empty last entry count: "/usr/bin:" has size 9, start reaches 9, and the
    // current folder is tried. An empty list likewise tries it once.
    while (start <= path_list.size()) {
        std::size_t end = path_list.find(':', start);
        if (end == std::string::npos) end = path_list.size();
        const std::string dir = path_list.substr(start, end - start);
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        struct stat st {};
        // Folders usually pass the X_OK test too, hence the check for a regular file.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

std::string process_path() {
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

namespace {

// Frees the spawn objects on every path out of spawn_detached.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    // Set only after a successful init, since destroying an uninitialised object is undefined.
    bool actions_ready = false;
    bool attr_ready = false;
    ~SpawnSetup() {
        if (actions_ready) posix_spawn_file_actions_destroy(&actions);
        if (attr_ready) posix_spawnattr_destroy(&attr);
    }
};

}  // namespace

std::optional<pid_t> spawn_detached(const fs::path& program, const std::vector<std::string>& args,
                                    std::string* error) {
    // The posix_spawn family returns its error code instead of setting errno, so the code is
    // passed in.
    auto fail = [&](const char* what, int code) -> std::optional<pid_t> {
        if (error) *error = std::string(what) + ": " + std::strerror(code);
        return std::nullopt;
    };

    SpawnSetup setup;
    if (int rc = posix_spawn_file_actions_init(&setup.actions)) return fail("posix_spawn_file_actions_init", rc);
    setup.actions_ready = true;
    if (int rc = posix_spawnattr_init(&setup.attr)) return fail("posix_spawnattr_init", rc);
    setup.attr_ready = true;

    // The child must hold none of our sockets (a browser left running would
    // otherwise keep our ports bound) nor our terminal.
    if (int rc = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0))
        return fail("posix_spawn_file_actions_addopen", rc);
    if (int rc = posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0))
        return fail("posix_spawn_file_actions_addopen", rc);
    if (int rc = posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0))
        return fail("posix_spawn_file_actions_addopen", rc);
    // Also covers descriptors that were opened without close-on-exec.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3))
        return fail("posix_spawn_file_actions_addclosefrom_np", rc);

    // Our servers ignore SIGPIPE; the child gets the defaults back, and its
    // own session so that a Ctrl+C in our terminal does not reach it.
    sigset_t defaults;
    // Exec resets caught signals by itself, but ignored ones stay ignored unless listed here. The
    // blocked mask is inherited too.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    sigaddset(&defaults, SIGCHLD);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    posix_spawnattr_setsigmask(&setup.attr, &empty);
    // Without these flags the two signal sets above would have no effect.
    if (int rc = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF |
                                                           POSIX_SPAWN_SETSIGMASK))
        return fail("posix_spawnattr_setflags", rc);

    std::vector<char*> argv;
    std::string arg0 = program.string();
    argv.push_back(arg0.data());
    // argv wants mutable char pointers. The copies are complete before any pointer is taken and
    // live until after the spawn.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (int rc = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ))
        return fail(program.c_str(), rc);
    return pid;
}

void release_process(pid_t pid) {
    // waitpid reads 0 or a negative pid as a group or any child, and could reap one that other
    // code waits for.
    if (pid <= 0) return;
    try {
        // The thread outlives this call, so it captures pid by value.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child runs on and is reaped when we end.
    }
}

}  // namespace zelvora::platform
