#include "check.h"
#include "logic/homebank.h"
#include "reference.h"
#include "rtl/charset.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("LC_ALL", "C.UTF-8", 1);
    rtl::resetCharset();
    return 0;
}

// The date rewrite against the rule, for the three orders and for orders that merely look like them.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static const std::u16string_view kOrders[]
        = { u"mm/dd/yy", u"dd/mm/yy", u"yy/mm/dd", u"MM/DD/YY", u"mm/dd/yyyy", u" dd/mm/yy", u"" };
    static const std::string_view kOrderBytes[]
        = { "mm/dd/yy", "dd/mm/yy", "yy/mm/dd", "MM/DD/YY", "mm/dd/yyyy", " dd/mm/yy", "" };
    fuzz::Input in(data, size);
    const std::size_t o = in.byte() % 7;
    const std::string_view field = in.rest();

    // What survives the trip through 16-bit text: malformed bytes become "?".
    const std::string clean = rtl::fromUnicodeLossy(rtl::toUnicode(field));
    FUZZ_CHECK(rtl::fromUnicodeLossy(rtl::toUnicode(clean)) == clean, "text round trip is stable");

    bool refused = false;
    const auto expected = ref::homeBank(clean, kOrderBytes[o], refused);
    const logic::HomeBankDate got = logic::homeBankDate(field, kOrders[o]);
    FUZZ_CHECK(got.refused == refused, "refused");
    FUZZ_CHECK(got.text == *expected, "text");
    return 0;
}
