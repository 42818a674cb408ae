#pragma once

#include "rtl/charset.h"
#include "window_fixture.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The road of a conversion, walked as the user walks it, with what a test of failures needs to look at.
class ReliabilityTest : public WindowTest
{
protected:
    static void toggle(tk::tbooleanedit* edit) { edit->box()->click(); }
    void next() { click(w->btnNext); }
    void chooseOutput(const QString& p)
    {
        dialogs.queueFile(p);
        click(w->btnOutput);
    }
    void convert() { click(w->btnConvert); }

    // The names in a folder, to see that a failure leaves no stray file behind.
    std::vector<std::string> folder(const std::filesystem::path& where) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(where))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> folder() const { return folder(dir); }

    std::vector<QString> captions() const
    {
        std::vector<QString> out;
        const tk::tcaptionlist& list = w->sgCSV->fixrow(-1).captions;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list[i]);
        return out;
    }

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
