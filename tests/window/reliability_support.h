#pragma once

#include "convert_road.h"
#include "rtl/charset.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// The road of a conversion, with what a test of failures needs to look at.
class ReliabilityTest : public ConvertRoad
{
protected:
    bool converted() const
    {
        return std::any_of(dialogs.messages.begin(), dialogs.messages.end(),
            [](const QString& m) { return m.startsWith(QStringLiteral("Converted ")); });
    }
};

// Sets LC_ALL for one test and puts the earlier value back, re-reading the character set both times.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char* value)
    {
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        setenv("LC_ALL", value, 1);
        rtl::resetCharset();
    }
    ~ScopedLocale()
    {
        if (m_old)
            setenv("LC_ALL", m_old->c_str(), 1);
        else
            unsetenv("LC_ALL");
        rtl::resetCharset();
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::optional<std::string> m_old;
};
