#pragma once

#include <string>
#include <string_view>

// The text to place between single quotes in a script so that the page reads
// back exactly `value` and nothing in it can end the string.
std::string escapeForSingleQuotedScript(std::string_view value);
