// Stands in for a browser: records how it was started (its arguments, the
// descriptors it was handed, its session) in record.txt next to itself, then
// ends.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> fds;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || std::atoi(name.c_str()) == own) continue;
            char target[4096];
            const ssize_t n = ::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
            fds.push_back("fd " + name + " " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0));
        }
        ::closedir(dir);
    }
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    {
        std::ofstream out(folder / "record.tmp");
        for (int i = 1; i < argc; ++i) out << "arg " << argv[i] << "\n";
        for (const auto& f : fds) out << f << "\n";
        out << "own_session " << (::getsid(0) == ::getpid() ? "yes" : "no") << "\n";
    }
    std::filesystem::rename(folder / "record.tmp", folder / "record.txt");
    return 0;
}
