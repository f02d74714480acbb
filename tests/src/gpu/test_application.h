#pragma once
// A bare framework application whose configuration the processor reads; one exists at a time.

#include <Poco/Util/Application.h>

#include <string>
#include <utility>
#include <vector>

class TestApplication : public Poco::Util::Application {
public:
    explicit TestApplication(const std::vector<std::pair<std::string, std::string>>& keys = {})
    {
        for (const auto& [key, value] : keys) {
            config().setString(key, value);
        }
    }
    ~TestApplication() override = default;
};
