#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// A test name from a description: every character a test name may not hold becomes '_'.
inline std::string testNameOf(const std::string& description)
{
    std::string name;
    for (const char c : description) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// Test name from a case's description, so ctest lists readable names.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return testNameOf(info.param.what);
}
