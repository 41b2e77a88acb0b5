/*
 * Table test of isCookieDomain: each text is paired with whether it may be used as a cookie's
 * domain, and one loop checks the whole table. The accepted rows set the limits for length, letter
 * case and the leading dot, and the refused rows step just past them or add characters that do not
 * belong in a host name.
 */
#include <gtest/gtest.h>

#include <string>

#include "policy/cookie_domain.h"

namespace {

TEST(CookieDomain, OnlyHostNamesWithAnOptionalLeadingDotPass) {
    const std::string longestLabel(63, 'a');
    // Three labels of 63, three dots and a last label of 61 make 253 characters, the longest text
    // accepted without a leading dot. With the dot it still passes at 254, so the dot is not
    // counted, while one more "b" is refused although that label has just 62.
    const std::string longestHost = longestLabel + "." + longestLabel + "." + longestLabel + "." + std::string(61, 'b');
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {".vantorell.kr", true},
        {"vantorell.kr", true},
        {"m.vantorell.kr", true},
        {"localhost", true},
        {"127.0.0.1", true},
        {".Shop-1.Example.COM", true},
        {longestLabel + ".kr", true},
        {longestHost, true},
        {"." + longestHost, true},
        {"", false},
        {".", false},
        {"..vantorell.kr", false},
        {"vantorell..kr", false},
        {"vantorell.kr.", false},
        {std::string(64, 'a') + ".kr", false},
        {longestHost + "b", false},
        {"-shop.vantorell.kr", false},
        {"shop-.vantorell.kr", false},
        {"shop_1.vantorell.kr", false},
        // Whatever could end the script's string, start another attribute or statement.
        {".vantorell.kr';alert(1);'", false},
        {".vantorell.kr;secure", false},
        {".vantorell.kr\\", false},
        {"vantorell.kr\"", false},
        {".vantorell .kr", false},
        {".vantorell.kr\n", false},
        {std::string(".vantorell.kr\0x", 15), false},
        {".vantorell.kr/", false},
        {"[::1]", false},
        {".vantorell.kr:443", false},
        {"반토렐.kr", false},
    };
    for (const auto& c : cases) {
        // The quotes make an empty text or a stray space visible in a failure message.
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(isCookieDomain(c.text), c.valid);
    }
}

}  // namespace
