#pragma once

#include "rtl/charset.h"
#include "rtl/sysutils.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

// The conversions between the bytes of files and the 16-bit text of widgets, the only ones the handlers use.

// A widget's text as it is, for a name to compare or bytes by rtl::fromUnicode (a dialog's path: dialogPathBytes).
inline std::u16string_view utf16(const QString& text)
{
    return { reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()) };
}

// Built from the code units as they are: QString's own UTF-16 import would drop a leading byte-order mark,
// which is data here. ASCII under UTF-8 goes straight into the widget text, so that a field of hundreds of
// megabytes is held once more, not twice.
inline QString widgetText(std::string_view bytes)
{
    if (rtl::charsetIsUtf8()
        && std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const std::u16string text = rtl::toUnicode(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The first `count` code units of widgetText(bytes), made from no more bytes than they can come from: a
// character takes at most four bytes and gives at least one code unit.
inline QString widgetHead(std::string_view bytes, qsizetype count)
{
    QString text = widgetText(bytes.substr(0, 4 * static_cast<std::size_t>(count)));
    text.truncate(count);
    return text;
}

inline QString decimal(std::int64_t value)
{
    return widgetText(rtl::IntToStr(value));
}

// The bytes of a path that a file dialog gave, for opening it. The dialog reads file names through Qt's own
// file-name encoding, whatever the locale's set for file contents, so only that encoding gives back the very
// bytes it listed. Empty, which names no file, for a path of more than 255 code units, one holding NUL, or
// one that the encoding cannot give back unchanged: a file other than the one chosen is never opened. The
// dialog shows bytes it cannot decode as U+FFFD, so a path holding one may stand for another file's name.
inline std::string dialogPathBytes(const QString& path)
{
    if (path.size() > 255 || path.contains(QChar::ReplacementCharacter))
        return std::string();
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.contains('\0') || QFile::decodeName(bytes) != path)
        return std::string();
    return bytes.toStdString();
}
