/*
 * Collects one company's account groups, with their parent links, into a GroupRoles; any SQLite
 * error discards the partial result.
 */
#include "db/group_roles.h"

#include <optional>
#include <string>

#include "db/sqlite.h"

namespace zelvora {

Result<GroupRoles> read_group_roles(sqlite3* db, int64_t company_id) {
    // Without ORDER BY, a child may reach roles.add() before its parent.
    auto st = sqlite::Statement::prepare(db, "SELECT id, name, parent_id FROM account_groups WHERE company_id = ?1");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id);
    GroupRoles roles;
    for (;;) {
        auto row = st->step();
        if (!row.ok()) return row.take_error();
        // A company without groups ends here at once, giving empty roles, not an error.
        if (!*row) break;
        int64_t id = 0;
        std::string name;
        std::optional<int64_t> parent;
        sqlite::RowReader r(*st);
        r >> id >> name >> parent;
        if (!r.ok()) return r.status().take_error();
        roles.add(id, std::move(name), parent);
    }
    return roles;
}

}  // namespace zelvora
