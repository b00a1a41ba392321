// Private temporary folders: named after their maker, and removed at a later
// start only when they are ours and their maker is gone.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/private_temp.h"
#include "support/temp_dir.h"

namespace zelvora::platform {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended and been reaped.
pid_t gone_pid() {
    // The child leaves through _exit, so it runs no exit handlers and does not flush output
    // buffers copied from the test. The wait then reaps it; until then its id would still count as
    // a living process.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(PrivateTempFolder, NamedAfterItsKindAndMakerAndPrivate) {
    testing::TempDir base;
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", base.path().c_str(), 1);
    const std::string made = make_private_temp_folder(kUploadFolder);
    // Restored before the first assertion, since a failed ASSERT returns from the test and would
    // leave later ones with this folder. A variable that was unset is unset again, not set to
    // empty.
    old ? (void)::setenv("TMPDIR", saved.c_str(), 1) : (void)::unsetenv("TMPDIR");

    ASSERT_FALSE(made.empty());
    EXPECT_EQ(fs::path(made).parent_path(), base.path());
    const std::string name = fs::path(made).filename().string();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind("zelvora-upload-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Its maker is running: it stays.
    EXPECT_EQ(remove_leftover_temp_folders(base.path()), 0u);
    EXPECT_TRUE(fs::exists(made));
}

TEST(PrivateTempFolder, OnlyLeftoversOfGoneMakersAreRemoved) {
    testing::TempDir base;
    const std::string dead = std::to_string(gone_pid());
    // The parent process outlives this test, which makes it a running maker other than the test
    // itself.
    const std::string alive = std::to_string(::getppid());
    auto folder = [&](const std::string& name) {
        const fs::path p = base.path() / name;
        fs::create_directory(p);
        // A file inside means that the folder cannot be removed unless its contents go first.
        std::ofstream(p / "zvb_restore_validate.sqlite") << "a copy of the books";
        return p;
    };
    const fs::path outside = folder("outside");
    // This and the next are the only two that fit in full: a known kind, the id of an ended
    // process and a six-character ending.
    const fs::path gone_upload = folder("zelvora-upload-" + dead + "-a1B2c3");
    const fs::path gone_backup = folder("zelvora-backup-" + dead + "-Zz9yY8");
    const fs::path running = folder("zelvora-backup-" + alive + "-abcdef");
    const fs::path mine = folder("zelvora-backup-" + std::to_string(::getpid()) + "-abcdef");
    const fs::path other_kind = folder("zelvora-test-" + dead + "-abcdef");
    // The ending has three characters instead of six, so the name does not fit even though its
    // maker is gone.
    const fs::path odd_name = folder("zelvora-upload-" + dead + "-abc");
    // Carries no process id, so nothing tells whether its maker still runs.
    const fs::path old_style = folder("zelvora-a1B2c3");
    // "linked" and "isfile" have six letters, so these two names fit the pattern; only their being
    // a link and a plain file keeps them.
    const fs::path link = base.path() / ("zelvora-upload-" + dead + "-linked");
    fs::create_directory_symlink(outside, link);
    const fs::path file = base.path() / ("zelvora-upload-" + dead + "-isfile");
    std::ofstream(file) << "x";

    EXPECT_EQ(remove_leftover_temp_folders(base.path()), 2u);
    EXPECT_FALSE(fs::exists(gone_upload));
    EXPECT_FALSE(fs::exists(gone_backup));
    for (const fs::path& kept : {running, mine, other_kind, odd_name, old_style, file, outside})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    // A link is not followed, nor is what it points at touched.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(outside / "zvb_restore_validate.sqlite"));
}

}  // namespace
}  // namespace zelvora::platform
