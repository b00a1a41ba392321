#pragma once
// The roles of one company's account groups, read from the books on a
// connection the caller holds.
#include <sqlite3.h>

#include <cstdint>

#include "models/group_role.h"
#include "models/result.h"

namespace zelvora {

Result<GroupRoles> read_group_roles(sqlite3* db, int64_t company_id);

}  // namespace zelvora
