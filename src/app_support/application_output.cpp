/*
 * Prints the command line help to standard output, and logs a configuration tree as one "key =
 * value" line for each leaf.
 */
#include "app_support/application_output.h"

#include <Poco/Util/HelpFormatter.h>

#include <iostream>

void displayHelp(const Poco::Util::Application& app)
{
    Poco::Util::HelpFormatter formatter(app.options());
    formatter.setCommand(app.commandName());
    formatter.setUsage("OPTIONS");
    formatter.setHeader("An application that processes radar data and emits detections via UDP.");
    formatter.format(std::cout);
}

// Walks the tree depth first: base "a" with child "b" goes on with "a.b". An empty base starts at
// the top-level keys, without a leading dot.
void printProperties(const Poco::Util::AbstractConfiguration& config, Poco::Logger& logger, const std::string& base)
{
    Poco::Util::AbstractConfiguration::Keys keys;
    config.keys(base, keys);
    // No children means a leaf, or a key that doesn't exist, which logs nothing.
    if (keys.empty()) {
        if (config.hasProperty(base)) {
            logger.information(base + " = " + config.getString(base));
        }
        return;
    }
    for (const auto& key : keys) {
        printProperties(config, logger, base.empty() ? key : base + "." + key);
    }
}
