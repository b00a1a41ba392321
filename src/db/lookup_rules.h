#pragma once
// The keyword rules that file a ledger named in foreign data under the role
// of an account group of the default chart.
#include <string>
#include <string_view>

#include "models/group_role.h"

namespace zelvora::lookup_rules {

// The name lower-cased for the keyword tests.
std::string lower_for_keywords(std::string_view name);

// The role of the group a new ledger of that name is filed under: the first
// keyword found anywhere in the lower-cased name decides; with none, debtors
// for a debit ledger and creditors otherwise.
GroupRole role_for_ledger_name(std::string_view name, bool is_debit);

}  // namespace zelvora::lookup_rules
