#pragma once
// The restore of an uploaded backup on arbitrary bytes. Whatever the bytes,
// the restore either refuses them with a message or leaves books that pass
// the integrity check.
#include <cstdint>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "targets/fail.h"

namespace zelvora::fuzz {

inline void backup_restore_one(Database& db, std::string_view input, const Fail& fail) {
    const std::vector<std::uint8_t> bytes(input.begin(), input.end());
    auto restored = db.restore_from_backup_bytes(bytes);
    if (!restored) {
        if (restored.error().empty()) fail("restore refused without a message");
        return;
    }
    auto check = db.check_integrity();
    if (!check) return fail("integrity check failed after a restore: " + check.error());
    if ((*check)["status"] != "ok") fail("restored books are corrupted: " + dump_json(*check));
}

}  // namespace zelvora::fuzz
