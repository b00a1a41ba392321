#pragma once
// The name of a backup download, built from the company's name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

// The company name's letters and digits (of any script) and underscores.
std::string backup_name_part(std::string_view company_name);

// "Zelvora_Backup_<name part>_<seconds>.zvb"; the name part is "Company"
// when the company could not be read.
std::string backup_file_name(const std::optional<std::string>& company_name, int64_t seconds);

// The Content-Disposition value for that file: the name in filename= as
// plain ASCII (letters outside ASCII left out, "Company" when none remain)
// and, when the name has letters outside ASCII, the whole name in
// filename*= as percent-encoded UTF-8.
std::string backup_content_disposition(const std::optional<std::string>& company_name, int64_t seconds);

}  // namespace zelvora
