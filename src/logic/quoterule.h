#pragma once

#include <string_view>

namespace logic
{

// How a split field is shown in the preview and in the Fix listing: a field that still starts with a double
// quote (its quoted text began with a doubled quote) loses its first and its last byte.
inline std::string_view shownField(std::string_view field)
{
    if (!field.empty() && field.front() == '"')
        return field.size() == 1 ? std::string_view() : field.substr(1, field.size() - 2);
    return field;
}

} // namespace logic
