#pragma once
// Starting other programs and finding our own place on disk. Nothing here
// depends on the rest of Zelvora.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelvora::platform {

// The folder that holds the running executable; "." when the executable's
// path cannot be read or has no parent folder.
std::filesystem::path executable_folder();

// The first executable file called `name` in the folders of `path_list`
// (colon-separated, as in PATH; an empty entry means the current folder).
std::optional<std::filesystem::path> find_on_path(const std::string& name, const std::string& path_list);

// Keeps the memory allocator to a few pools shared by all threads. By
// default it gives each thread that allocates a pool of its own, and memory
// freed into one pool is not reused by the others: with many server threads
// the resident set then grows far beyond what is in use.
void bound_allocator_pools();

// The PATH of this process ("" when unset).
std::string process_path();

// Starts `program` with `args` (argv[1..]) and the current environment,
// detached from us: a session of its own, standard streams on /dev/null, no
// descriptor of ours beyond them, default signal handling and an empty
// signal mask. No shell is involved. Returns the child's id, or the reason
// it could not be started in `error`.
std::optional<pid_t> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                                    std::string* error = nullptr);

// Lets a started child run on without anyone waiting for it: a background
// thread reaps it when it ends, so it never lingers as a zombie.
void release_process(pid_t pid);

}  // namespace zelvora::platform
