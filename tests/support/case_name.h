#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// Test name from a case's description, so ctest lists readable names.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char c : std::string(info.param.what)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}
