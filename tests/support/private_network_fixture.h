#pragma once
// A test in a private network namespace of its own (skipped where it cannot enter one) with a
// fresh temporary directory, removed afterwards.

#include "private_network.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class PrivateNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string error = enterPrivateNetwork();
        if (!error.empty()) {
            GTEST_SKIP() << error;
        }
    }

    TempDir scratch;
    const std::filesystem::path dir = scratch.path();
};
