// Backup file export and restore.
//
// A backup file is a 56-byte big-endian header (magic "ZVB1", export time,
// company id, payload length, SHA-256 of the payload) followed by a
// complete SQLite image of the whole books file. A restore accepts such a
// file or a plain SQLite file, proves it completely on a private copy and
// only then copies it over the live file with the online backup interface,
// so a refused or failed restore leaves the live books exactly as they were.
//
// Temporary files live in a private folder of our own (mode 0700, one that a
// later start removes should this process die with it in place);
// each file in it is created exclusively at mode 0600 without following
// links, and the folder goes with everything in it (WAL, SHM and journal
// side files too) on every path.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/sha256.h"
#include "db/sqlite.h"
#include "platform/private_temp.h"

namespace zelvora {

namespace {

constexpr std::size_t kHeaderSize = 56;
constexpr std::uint64_t kMinimumUpload = 100;
constexpr char kMagic[4] = {'Z', 'V', 'B', '1'};
constexpr char kSqliteMagic[16] = "SQLite format 3";  // with its terminating zero byte
constexpr int kPagesPerStep = 100;
constexpr auto kStepPause = std::chrono::milliseconds(100);
constexpr std::size_t kChunk = 1 << 20;

std::string errno_text(int err) { return std::strerror(err); }

// "10 seconds", or milliseconds for a limit that is not whole seconds.
std::string busy_limit_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " seconds";
    return std::to_string(limit.count()) + " ms";
}

std::uint64_t now_millis() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

void put_be(std::uint8_t* out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(value & 0xff);
        value >>= 8;
    }
}

std::uint64_t get_be64(const std::uint8_t* in) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | in[i];
    return v;
}

// A folder of our own under the system's temporary folder, removed with
// everything in it when the object goes.
class PrivateFolder {
public:
    static Result<PrivateFolder> create() {
        std::string path = platform::make_private_temp_folder(platform::kBackupFolder);
        if (path.empty()) return fail(errno_text(errno));
        return PrivateFolder(std::move(path));
    }

    PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    ~PrivateFolder() { remove(); }

    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    explicit PrivateFolder(std::string path) : path_(std::move(path)) {}

    // unlinkat removes a link itself, never what it points at.
    void remove() {
        if (path_.empty()) return;
        if (DIR* dir = ::opendir(path_.c_str())) {
            const int fd = ::dirfd(dir);
            std::vector<std::string> names;
            while (dirent* e = ::readdir(dir)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.emplace_back(e->d_name);
            }
            for (const auto& n : names) ::unlinkat(fd, n.c_str(), 0);
            ::closedir(dir);
        }
        ::rmdir(path_.c_str());
        path_.clear();
    }

    std::string path_;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The result of close(2), which can carry a late write error.
    int close() {
        if (fd_ < 0) return 0;
        return ::close(std::exchange(fd_, -1));
    }

private:
    int fd_;
};

// A new, empty file that nobody else can have put there first.
Result<FileDescriptor> create_exclusive(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return fail(errno_text(errno));
    return fd;
}

Status write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno_text(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

Status read_all_at(int fd, std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno_text(errno));
        }
        if (n == 0) return fail("unexpected end of file");
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

// A connection of our own to a temporary file, closed when it goes.
class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    // The file comes from outside: its schema is not trusted (no functions
    // with side effects from it), triggers and views never run, and the
    // connection refuses the writes that could corrupt the file on purpose.
    Status open(const std::string& path, int flags) {
        int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) return fail(db_ ? sqlite::last_error(db_) : std::string(sqlite3_errstr(rc)));
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_busy_timeout(db_, 5000);
        return {};
    }
    void close() {
        if (db_) sqlite::close(std::exchange(db_, nullptr));
    }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// First row of PRAGMA integrity_check, or "Error: " and SQLite's message.
std::string integrity_text(sqlite3* db) {
    auto st = sqlite::Statement::prepare(db, "PRAGMA integrity_check;");
    if (!st.ok()) return "Error: " + st.error();
    auto row = st->step();
    if (!row.ok()) return "Error: " + row.error();
    if (!*row) return "Error: no result";
    return st->raw_text(0);
}

struct Summary {
    std::string company_name = "Restored Company";
    int64_t vouchers = 0;
    int64_t ledgers = 0;
};

Summary read_summary(sqlite3* db) {
    Summary s;
    if (auto st = sqlite::Statement::prepare(db, "SELECT name FROM companies ORDER BY id ASC LIMIT 1"); st.ok()) {
        auto name = sqlite::query_one<std::string>(*st, [](sqlite::RowReader& r) {
            std::string v;
            r >> v;
            return v;
        });
        if (name.ok()) s.company_name = *name;
    }
    if (auto n = sqlite::query_int64(db, "SELECT COUNT(*) FROM vouchers"); n.ok()) s.vouchers = *n;
    if (auto n = sqlite::query_int64(db, "SELECT COUNT(*) FROM ledgers"); n.ok()) s.ledgers = *n;
    return s;
}

// Rebuilds the validation copy (in rollback-journal mode) with pages of
// `page_size` bytes unless it has them already.
Status match_page_size(sqlite3* db, int64_t page_size) {
    auto current = sqlite::query_int64(db, "PRAGMA page_size");
    if (!current.ok()) return fail("Failed to open validation database: " + current.error());
    if (page_size <= 0 || *current == page_size) return {};
    const std::string what = "The uploaded database uses pages of " + std::to_string(*current) +
                             " bytes and could not be converted to the " + std::to_string(page_size) +
                             " bytes of the live books";
    const std::string convert = "PRAGMA page_size = " + std::to_string(page_size) + "; VACUUM;";
    if (auto st = sqlite::exec(db, convert.c_str()); !st.ok())
        return fail(what + ": " + st.error());
    auto converted = sqlite::query_int64(db, "PRAGMA page_size");
    if (!converted.ok() || *converted != page_size) return fail(what + ".");
    if (integrity_text(db) != "ok") return fail(what + ": the converted copy failed its integrity check.");
    return {};
}

}  // namespace

// The upload, either bytes in memory or a regular file read through one
// descriptor (so what was checked is what gets copied).
class Database::RestoreSource {
public:
    explicit RestoreSource(const std::vector<std::uint8_t>& bytes) : bytes_(&bytes), size_(bytes.size()) {}
    RestoreSource(FileDescriptor fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}

    std::uint64_t size() const { return size_; }
    Status read(std::uint64_t offset, std::uint8_t* out, std::size_t size) const {
        if (bytes_) {
            std::memcpy(out, bytes_->data() + offset, size);
            return {};
        }
        return read_all_at(fd_.get(), out, size, offset);
    }

private:
    const std::vector<std::uint8_t>* bytes_ = nullptr;
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
};

Result<std::vector<std::uint8_t>> Database::export_backup_locked(int64_t company_id) {
    (void)sqlite::exec(conn_, "PRAGMA wal_checkpoint(TRUNCATE);");

    auto folder = PrivateFolder::create();
    if (!folder.ok()) return fail("VACUUM INTO failed: cannot create a temporary folder: " + folder.error());
    const std::string path = folder->file("zvb_export_" + std::to_string(company_id) + "_" +
                                          std::to_string(::getpid()) + "_" + std::to_string(now_millis()) + ".sqlite");
    // VACUUM INTO accepts an empty target, so the file is made here, private
    // and exclusive, rather than by SQLite under the process's umask.
    if (auto fd = create_exclusive(path); !fd.ok()) return fail("VACUUM INTO failed: " + fd.error());

    auto vacuum = sqlite::Statement::prepare(conn_, "VACUUM INTO ?1");
    if (!vacuum.ok()) return fail("VACUUM INTO failed: " + vacuum.error());
    vacuum->bind_all(path);
    if (auto st = vacuum->run(); !st.ok()) return fail("VACUUM INTO failed: " + st.error());

    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0)
        return fail("Failed to read backup file " + path + ": " + errno_text(errno));
    const auto n = static_cast<std::uint64_t>(info.st_size);
    std::vector<std::uint8_t> out(kHeaderSize + n);
    if (auto st = read_all_at(fd.get(), out.data() + kHeaderSize, n, 0); !st.ok())
        return fail("Failed to read backup file " + path + ": " + st.error());

    const auto digest = crypto::sha256(out.data() + kHeaderSize, n);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    std::memcpy(out.data(), kMagic, 4);
    put_be(out.data() + 4, seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds), 8);
    put_be(out.data() + 12, static_cast<std::uint64_t>(company_id) & 0xffffffffu, 4);
    put_be(out.data() + 16, n, 8);
    std::memcpy(out.data() + 24, digest.data(), digest.size());
    return out;
}

Status Database::upgrade_restore_copy(sqlite3* conn) {
    Database probe(conn, std::string());
    Status result;
    {
        std::lock_guard<std::mutex> lock(probe.mutex_);
        if (auto st = probe.init_tables_locked(); !st.ok()) result = st;
        else if (auto st = probe.run_migrations_locked(); !st.ok()) result = st;
        else result = probe.seed_defaults_locked();
        roll_back_if_open(conn);
    }
    probe.conn_ = nullptr;  // the caller's connection
    return result;
}

Status Database::restore_copy_locked(sqlite3* source) {
    books_replaced_locked();
    sqlite3_backup* backup = sqlite3_backup_init(conn_, "main", source, "main");
    if (!backup) return fail("Failed to initialize SQLite backup stream: " + sqlite::last_error(conn_));
    auto last_progress = std::chrono::steady_clock::now();
    for (;;) {
        const int rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (rc == SQLITE_DONE) break;
        const auto now = std::chrono::steady_clock::now();
        if (rc == SQLITE_OK) {
            last_progress = now;
        } else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (now - last_progress >= restore_busy_limit_) {
                // Finishing an unfinished copy rolls it back: the live file stays as it was.
                sqlite3_backup_finish(backup);
                return fail(std::string("Restore execution failed: ") + sqlite3_errstr(rc) + " (no progress for " +
                            busy_limit_text(restore_busy_limit_) + "; the books were not changed)");
            }
        } else {
            sqlite3_backup_finish(backup);
            std::string message = sqlite::last_error(conn_);
            if (message == "not an error") message = sqlite3_errstr(rc);
            return fail("Restore execution failed: " + message);
        }
        std::this_thread::sleep_for(kStepPause);
    }
    if (sqlite3_backup_finish(backup) != SQLITE_OK)
        return fail("Restore execution failed: " + sqlite::last_error(conn_));
    (void)sqlite::exec(conn_, "PRAGMA wal_checkpoint(TRUNCATE);");
    return {};
}

int64_t Database::live_page_size() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto size = sqlite::query_int64(conn_, "PRAGMA page_size");
    return size.ok() ? *size : 0;
}

Result<JsonValue> Database::restore_from_source(RestoreSource& source) {
    const std::uint64_t size = source.size();
    if (size < kMinimumUpload) return fail("Uploaded file is too small to be a valid backup database.");

    std::uint8_t header[kHeaderSize];
    if (auto st = source.read(0, header, kHeaderSize); !st.ok())
        return fail("Failed to write temporary validation database: " + st.error());
    std::uint64_t payload_offset = 0;
    bool has_digest = false;
    if (std::memcmp(header, kMagic, 4) == 0) {
        const std::uint64_t declared = get_be64(header + 16);
        if (declared != size - kHeaderSize)
            return fail("ZVB payload size mismatch: header declares " + std::to_string(declared) +
                        " bytes, but found " + std::to_string(size - kHeaderSize) + " bytes.");
        payload_offset = kHeaderSize;
        has_digest = true;
    } else if (std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) != 0) {
        return fail(
            "Unrecognized file format: Must be a Zelvora Backup (.zvb) or standard SQLite (.sqlite/.db) file.");
    }

    // Declared before the connections, so that they close before it goes.
    auto folder = PrivateFolder::create();
    if (!folder.ok()) return fail("Failed to write temporary validation database: " + folder.error());
    const std::string path = folder->file("zvb_restore_validate_" + std::to_string(::getpid()) + "_" +
                                          std::to_string(now_millis()) + ".sqlite");
    {
        auto fd = create_exclusive(path);
        if (!fd.ok()) return fail("Failed to write temporary validation database: " + fd.error());
        // One pass: what is hashed is exactly what is written.
        crypto::Sha256 hash;
        std::vector<std::uint8_t> chunk(kChunk);
        for (std::uint64_t at = payload_offset; at < size;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
            if (auto st = source.read(at, chunk.data(), n); !st.ok())
                return fail("Failed to write temporary validation database: " + st.error());
            if (has_digest) hash.update(chunk.data(), n);
            if (auto st = write_all(fd->get(), chunk.data(), n); !st.ok())
                return fail("Failed to write temporary validation database: " + st.error());
            at += n;
        }
        if (fd->close() != 0) return fail("Failed to write temporary validation database: " + errno_text(errno));
        if (has_digest) {
            const auto digest = hash.finish();
            if (std::memcmp(digest.data(), header + 24, digest.size()) != 0)
                return fail("Corrupted ZVB backup file: SHA-256 checksum verification failed!");
        }
    }

    Summary summary;
    {
        Connection check;
        if (auto st = check.open(path, SQLITE_OPEN_READWRITE); !st.ok())
            return fail("Failed to open validation database: " + st.error());
        sqlite3* db = check.get();

        const std::string integrity = integrity_text(db);
        if (integrity != "ok") return fail("Database integrity check failed: " + integrity);

        // The text encoding field of the SQLite header. A fresh connection reads
        // any value other than 2 or 3 as UTF-8, but the live connection, whose
        // encoding is fixed, then refuses every statement on the copied pages:
        // only books that say UTF-8 come in, as every file this program writes does.
        {
            std::uint8_t encoding[4] = {};
            if (size < payload_offset + 60 || !source.read(payload_offset + 56, encoding, 4).ok() ||
                (std::uint32_t{encoding[0]} << 24 | std::uint32_t{encoding[1]} << 16 |
                 std::uint32_t{encoding[2]} << 8 | encoding[3]) != 1)
                return fail("The uploaded database does not keep its text in UTF-8 and cannot be restored.");
        }

        // Only tables and indexes come in: code stored in the upload would
        // otherwise run inside the live books.
        {
            auto st = sqlite::Statement::prepare(
                db, "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY type, name");
            if (!st.ok()) return fail("Failed to open validation database: " + st.error());
            auto found = sqlite::query_optional<std::pair<std::string, std::string>>(*st, [](sqlite::RowReader& r) {
                std::pair<std::string, std::string> v;
                r >> v.first >> v.second;
                return v;
            });
            if (!found.ok()) return fail("Failed to open validation database: " + found.error());
            if (*found)
                return fail("Database carries a " + (*found)->first + " '" + (*found)->second +
                            "'; only tables and indexes can be restored.");
        }

        for (const char* table : {"companies", "ledgers", "vouchers", "voucher_entries"}) {
            auto present = sqlite::query_int64(
                db, "SELECT COUNT(*) > 0 FROM sqlite_master WHERE type='table' AND name=?1", table);
            if (!present.ok() || *present == 0)
                return fail(std::string("Database is missing required accounting table '") + table + "'");
        }

        summary = read_summary(db);

        // What the next start of the program does to the file, done now on
        // the copy: a file that it could not open is refused here instead of
        // becoming the live books, and the live connection gets the schema
        // that the running program expects. A rollback journal keeps the
        // copy in one file for the read-only source connection.
        if (auto st = sqlite::exec(db, "PRAGMA journal_mode = DELETE; PRAGMA foreign_keys = ON;"); !st.ok())
            return fail("The uploaded database cannot be opened by this program: " + st.error());
        if (auto st = upgrade_restore_copy(db); !st.ok())
            return fail("The uploaded database cannot be opened by this program: " + st.error());
        // A table whose key lost its primary or unique index passes the
        // integrity check, yet every later write that refers to it fails
        // ("foreign key mismatch"): such books must not replace the live ones.
        if (auto st = sqlite::exec(db, "PRAGMA foreign_key_check;"); !st.ok())
            return fail("Database integrity check failed: " + st.error());

        // The copy into the live file (kept in WAL mode) works page for
        // page and cannot change its page size: valid books written with
        // another page size are rebuilt with the live one first.
        if (auto st = match_page_size(db, live_page_size()); !st.ok()) return st.take_error();
    }

    {
        Connection from;
        if (auto st = from.open(path, SQLITE_OPEN_READONLY); !st.ok())
            return fail("Failed to open restore source stream: " + st.error());
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto st = restore_copy_locked(from.get()); !st.ok()) return st.take_error();
        // The restore replaced every company's books: each company's trail
        // records it, so the books say why they changed.
        (void)sqlite::exec(conn_,
                           "INSERT INTO audit_trail (company_id, action, voucher_type, voucher_number, amount, user, details) "
                           "SELECT id, 'RESTORE', '', '', 0.0, 'Admin', "
                           "'Books restored from a backup file: the books of every company were replaced by the file''s (' || "
                           "(SELECT COUNT(*) FROM companies) || ' companies, ' || (SELECT COUNT(*) FROM vouchers) || "
                           "' vouchers, ' || (SELECT COUNT(*) FROM ledgers) || ' ledgers)' FROM companies");
    }

    JsonValue out = JsonValue::object();
    out["company_name"] = summary.company_name;
    out["ledgers_restored"] = summary.ledgers;
    out["message"] = "Company '" + summary.company_name + "' restored successfully with " +
                     std::to_string(summary.vouchers) + " vouchers and " + std::to_string(summary.ledgers) +
                     " ledgers.";
    out["success"] = true;
    out["vouchers_restored"] = summary.vouchers;
    return out;
}

Result<JsonValue> Database::restore_from_backup_bytes(const std::vector<std::uint8_t>& bytes) {
    RestoreSource source(bytes);
    return restore_from_source(source);
}

Result<JsonValue> Database::restore_from_backup_file(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0)
        return fail("Failed to read uploaded file " + path + ": " + errno_text(errno));
    if (!S_ISREG(info.st_mode)) return fail("Failed to read uploaded file " + path + ": not a regular file");
    RestoreSource source(std::move(fd), static_cast<std::uint64_t>(info.st_size));
    return restore_from_source(source);
}

}  // namespace zelvora
