// Backup file export and restore.
#include "db/database.h"

namespace zelvora {

Result<std::vector<std::uint8_t>> Database::export_backup_locked(int64_t) { return fail("not implemented"); }

Status Database::restore_copy_locked(sqlite3*) { return fail("not implemented"); }

// The restore proves the upload on connections of its own and takes the
// lock only for the copy, so it is not a plain locked call.
Result<JsonValue> Database::restore_from_backup_bytes(const std::vector<std::uint8_t>&) {
    return fail("not implemented");
}

}  // namespace zelvora
