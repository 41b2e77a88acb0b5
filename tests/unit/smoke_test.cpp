/*
 * Checks that escaping puts a backslash before a single quote.
 */
#include <gtest/gtest.h>
#include "web/script_string.h"
TEST(Smoke, Escape) { EXPECT_EQ(escapeForSingleQuotedScript("a'b"), "a\\'b"); }
