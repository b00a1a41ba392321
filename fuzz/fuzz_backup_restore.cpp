/*
 * Feeds arbitrary bytes to the backup restore, against one on-disk database that lives for the
 * whole process. The books are created on first use, by the seed writer or by the first input.
 * What one input restores stays in place for the next, so a result can depend on earlier inputs.
 */
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_main.h"
#include "targets/backup_restore.h"

namespace {

// Books in a temporary file: the restore copies over a real file.
struct TempBooks {
    std::filesystem::path dir;
    std::shared_ptr<zelvora::Database> db;
    TempBooks() {
        std::string templ = (std::filesystem::temp_directory_path() / "zelvora-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so dir must be taken from templ after this call.
        if (!mkdtemp(templ.data())) std::abort();
        dir = templ;
        auto opened = zelvora::Database::open((dir / "books.sqlite").string());
        if (!opened) std::abort();
        db = *opened;
    }
    ~TempBooks() {
        // Gives up this reference before the directory holding the database file is deleted.
        db.reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(dir, ec);
    }
};

TempBooks& books() {
    static TempBooks books;
    return books;
}

}  // namespace

// With ZELVORA_FUZZ_SEED_DIR set, writes a real backup of fresh books (and
// its bare SQLite image) there first, so the run starts from valid uploads.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* seeds = std::getenv("ZELVORA_FUZZ_SEED_DIR");
    if (!seeds) return 0;
    auto backup = books().db->export_backup_bytes(1);
    if (!backup) std::abort();
    const std::filesystem::path dir(seeds);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "backup.zvb", std::ios::binary)
        .write(reinterpret_cast<const char*>(backup->data()), static_cast<std::streamsize>(backup->size()));
    constexpr std::size_t kHeader = 56;
    // A backup of 4152 bytes gives an image of 4096; one of 56 bytes or fewer writes no second
    // file.
    if (backup->size() > kHeader)
        std::ofstream(dir / "plain.sqlite", std::ios::binary)
            .write(reinterpret_cast<const char*>(backup->data() + kHeader),
                   static_cast<std::streamsize>(backup->size() - kHeader));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zelvora::fuzz::backup_restore_one(*books().db, std::string_view(reinterpret_cast<const char*>(data), size),
                                      zelvora::fuzz::abort_on_fail());
    return 0;
}
