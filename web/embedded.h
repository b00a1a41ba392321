#pragma once
#include <string_view>

// The page and its icon, carried inside the executable.
namespace zelvora::web {
std::string_view index_html();
std::string_view icon_png();
}  // namespace zelvora::web
