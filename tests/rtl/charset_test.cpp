/*
 * Tests how the process charset is chosen from LC_ALL, LC_CTYPE and LANG, and how text converts
 * between bytes and UTF-16 under UTF-8, the C locale and Latin-1. The LocaleEnv fixture clears the
 * three variables before each test and restores them afterwards. Every change to the environment
 * is followed by resetCharset, so the next query sees it. Tests that need a locale the system may
 * lack look one up with newlocale and skip when none is installed.
 */
#include "rtl/charset.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <locale.h>
#include <string>

namespace
{

// Sets the locale variables for one test and puts them back afterwards.
class LocaleEnv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* var : kVars) {
            const char* v = std::getenv(var);
            m_saved.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(var);
        }
        rtl::resetCharset();
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < std::size(kVars); ++i) {
            if (m_saved[i])
                setenv(kVars[i], m_saved[i]->c_str(), 1);
            else
                unsetenv(kVars[i]);
        }
        rtl::resetCharset();
    }
    static void set(const char* var, const char* value)
    {
        setenv(var, value, 1);
        rtl::resetCharset();
    }
    // Picks the first installed locale of the list, or returns an empty name.
    static std::string installed(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            if (locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) {
                freelocale(loc);
                return name;
            }
        }
        return {};
    }

    static constexpr const char* kVars[] = { "LC_ALL", "LC_CTYPE", "LANG" };
    std::vector<std::optional<std::string>> m_saved;
};

TEST_F(LocaleEnv, NoVariableSetMeansUtf8)
{
    EXPECT_TRUE(rtl::charsetIsUtf8());
}

// An empty LC_ALL counts as unset, so LC_CTYPE decides; once LC_CTYPE and LC_ALL are both empty,
// LANG decides again.
TEST_F(LocaleEnv, FirstNonEmptyVariableDecides)
{
    set("LANG", "xx_YY.ISO-8859-15");
    EXPECT_EQ(rtl::processCharset(), "ISO-8859-15");
    set("LC_CTYPE", "xx_YY.UTF-8");
    EXPECT_TRUE(rtl::charsetIsUtf8());
    set("LC_ALL", "");
    EXPECT_TRUE(rtl::charsetIsUtf8());
    set("LC_ALL", "C");
    EXPECT_FALSE(rtl::charsetIsUtf8());
    set("LC_CTYPE", "");
    set("LC_ALL", "");
    EXPECT_EQ(rtl::processCharset(), "ISO-8859-15");
}

// Each byte that cannot join a valid sequence gives one '?': a truncated E2 82 gives two, the
// overlong C0 AF two, the encoded surrogate ED A0 80 three, F4 90 80 80 (above U+10FFFF) four. An
// embedded NUL passes through as a character.
TEST_F(LocaleEnv, Utf8MalformedBytesBecomeOneQuestionMarkEach)
{
    set("LC_ALL", "C.UTF-8");
    ASSERT_TRUE(rtl::charsetIsUtf8());
    const std::pair<std::string, std::u16string> cases[] = {
        { "plain", u"plain" },
        { "h\xC3\xA9", u"h\u00E9" },
        { "\xE2\x82\xAC", u"\u20AC" },
        { "\xF0\x9F\x98\x80", u"\U0001F600" },
        { "\xFF", u"?" },
        { "a\xC3", u"a?" },
        { "\xE2\x82"
          "a",
            u"??a" },
        { "\xC0\xAF", u"??" },
        { "\xED\xA0\x80", u"???" },
        { "\xF4\x90\x80\x80", u"????" },
        { "\x80\xBF", u"??" },
        { std::string("\0", 1), std::u16string(1, u'\0') },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(rtl::toUnicode(bytes), text) << bytes;
}

// No variable is set here, so this runs under the UTF-8 that the first test shows.
TEST_F(LocaleEnv, Utf8RefusesLoneSurrogates)
{
    std::string out;
    EXPECT_TRUE(rtl::fromUnicode(u"h\u00E9\U0001F600", out));
    EXPECT_EQ(out, "h\xC3\xA9\xF0\x9F\x98\x80");
    const std::u16string lone = std::u16string(u"a") + char16_t(0xD800) + u"b";
    EXPECT_FALSE(rtl::fromUnicode(lone, out));
    EXPECT_EQ(rtl::fromUnicodeLossy(lone), "a?b");
}

TEST_F(LocaleEnv, CLocaleHoldsAsciiOnly)
{
    set("LC_ALL", "C");
    std::string out;
    EXPECT_TRUE(rtl::fromUnicode(u"abc", out));
    EXPECT_EQ(out, "abc");
    EXPECT_FALSE(rtl::fromUnicode(u"\u00E9", out));
    EXPECT_EQ(rtl::fromUnicodeLossy(u"a\u00E9b"), "a?b");
    // Split so that "b" does not continue the \xE9 hex escape.
    EXPECT_EQ(rtl::toUnicode("a\xE9"
                             "b"),
        u"a?b");
}

TEST_F(LocaleEnv, Latin1MapsEachByteToOneCharacter)
{
    const std::string name = installed({ "en_US.ISO-8859-1", "de_DE.ISO-8859-1", "en_US.iso88591" });
    if (name.empty())
        GTEST_SKIP() << "no ISO-8859-1 locale is installed (scripts/install-deps.sh test generates one)";
    set("LANG", name.c_str());
    EXPECT_FALSE(rtl::charsetIsUtf8());
    EXPECT_EQ(rtl::toUnicode("caf\xE9\xFF"), u"caf\u00E9\u00FF");
    std::string out;
    EXPECT_TRUE(rtl::fromUnicode(u"caf\u00E9", out));
    EXPECT_EQ(out, "caf\xE9");
    EXPECT_FALSE(rtl::fromUnicode(u"\u20AC", out));
    EXPECT_EQ(rtl::fromUnicodeLossy(u"1\u20AC\U0001F600!"),
        "1?"
        "?!");
}

TEST_F(LocaleEnv, InstalledUtf8LocaleIsUtf8)
{
    const std::string name = installed({ "en_US.UTF-8", "C.UTF-8" });
    if (name.empty())
        GTEST_SKIP() << "no UTF-8 locale is installed";
    set("LC_CTYPE", name.c_str());
    EXPECT_TRUE(rtl::charsetIsUtf8());
    // The trailing lone C3 becomes a single '?'.
    EXPECT_EQ(rtl::toUnicode("\xC3\xA9\xC3"), u"\u00E9?");
}

} // namespace
