#pragma once
// Ids of test records made from a prefix and a number ("s" and 7 give "s7"). Built by appending
// the digits to the prefix: a literal put before a temporary string ("s" + std::to_string(7))
// makes GCC 12 at -O3 warn of overlapping copies (-Wrestrict) that cannot happen, and a Release
// build with warnings as errors stops there.

#include <string>
#include <string_view>

template <typename Number>
std::string numbered(std::string_view prefix, Number n) {
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}
