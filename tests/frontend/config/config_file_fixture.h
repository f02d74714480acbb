#pragma once

#include "config/mmwave_config_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

// Opens a configuration file with the given text as the process-wide file.
class ConfigFileTest : public ::testing::Test {
protected:
    void load(const std::string& text)
    {
        if (isConfigFileOpen()) {
            closeConfigFile();
        }
        ASSERT_EQ(openConfigFile(dir.write("mmwave.txt", text)), 0);
    }

    void TearDown() override
    {
        if (isConfigFileOpen()) {
            closeConfigFile();
        }
    }

    TempDir dir;
};
