#pragma once

#include "rtl/charset.h"
#include "rtl/sysutils.h"

#include <QString>
#include <cstdint>
#include <string_view>

// The conversions between the bytes of files and the 16-bit text of widgets, the only ones the handlers use.

// A widget's text as it is, for a name to compare, a path to open, or bytes by rtl::fromUnicode.
inline std::u16string_view utf16(const QString& text)
{
    return { reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()) };
}

// Built from the code units as they are: QString's own UTF-16 import would drop a leading byte-order mark,
// which is data here.
inline QString widgetText(std::string_view bytes)
{
    const std::u16string text = rtl::toUnicode(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline QString decimal(std::int64_t value)
{
    return widgetText(rtl::IntToStr(value));
}
