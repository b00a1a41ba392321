#pragma once
// Private temporary folders: made by mkdtemp (mode 0700) under the system's
// temporary folder, named "zelvora-<kind>-<pid>-XXXXXX" so that a later start
// can tell ours from anyone else's and whether the process that made one is
// gone. A folder that outlives its maker (killed during a restore, say)
// would otherwise hold full copies of the books for ever.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelvora::platform {

// The kinds in use: request bodies streamed to disk, and the working copies
// of backup export and restore.
inline constexpr std::string_view kUploadFolder = "upload";
inline constexpr std::string_view kBackupFolder = "backup";

// The system's temporary folder (TMPDIR, else /tmp).
std::filesystem::path temp_folder();

// A new private folder of `kind` under temp_folder(); empty on failure, with
// errno set.
std::string make_private_temp_folder(std::string_view kind);

// Removes, with everything in them, the folders in `base` that this
// program made (by name and kind), that belong to this user, and whose
// maker is no longer running. Returns how many went.
std::size_t remove_leftover_temp_folders(const std::filesystem::path& base);
inline std::size_t remove_leftover_temp_folders() { return remove_leftover_temp_folders(temp_folder()); }

}  // namespace zelvora::platform
