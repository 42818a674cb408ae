#include "check.h"
#include "reference.h"
#include "rtl/sysutils.h"

#include <cstdint>

// TryStrToInt against the rule with a 128-bit accumulator; Trim against a byte-by-byte strip; IntToStr of
// what was read, which must read back to the same value.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::int32_t got = 12345;
    const bool ok = rtl::TryStrToInt(text, got);
    const auto expected = ref::strToInt(text);
    FUZZ_CHECK(ok == expected.has_value(), "success");
    if (expected) {
        FUZZ_CHECK(got == *expected, "value");
        const std::string back = rtl::IntToStr(got);
        FUZZ_CHECK(back == ref::decimal(got), "IntToStr");
        std::int32_t again = 0;
        FUZZ_CHECK(rtl::TryStrToInt(back, again) && again == got, "read back");
    } else {
        FUZZ_CHECK(got == 0, "0 on failure");
    }

    const std::string_view trimmed = rtl::Trim(text);
    FUZZ_CHECK(trimmed == ref::trim(text), "Trim");
    return 0;
}
