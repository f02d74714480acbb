/*
 * Checks frontendPathsFromConfig in both directions: an empty configuration gives the system
 * paths, and each of four keys replaces its own path. The replacement values differ from each
 * other and from the defaults, so a key stored in the wrong member shows up.
 */
#include "app/frontend_paths.h"

#include <Poco/AutoPtr.h>
#include <Poco/Util/MapConfiguration.h>
#include <gtest/gtest.h>

namespace {

TEST(FrontendPaths, DefaultToTheSystemPaths)
{
    // AutoPtr takes over the reference the new object starts with, so the map is released when the
    // test ends.
    Poco::AutoPtr<Poco::Util::MapConfiguration> config(new Poco::Util::MapConfiguration);
    const FrontendPaths paths = frontendPathsFromConfig(*config);
    EXPECT_EQ(paths.ledSerialDevice, "/dev/ttyS0");
    EXPECT_EQ(paths.chronyCommand, "/usr/bin/chronyc -c sources");
    EXPECT_EQ(paths.serialNumberFile, "/etc/serialnumber");
    EXPECT_EQ(paths.radarMountFile, "/etc/radar_mount");
}

TEST(FrontendPaths, KeysOverrideEachPath)
{
    Poco::AutoPtr<Poco::Util::MapConfiguration> config(new Poco::Util::MapConfiguration);
    config->setString("led_serial_device", "/dev/pts/7");
    config->setString("chrony_command", "/tmp/chronyc -c sources");
    config->setString("serial_number_file", "/tmp/serial");
    config->setString("radar_mount_file", "/tmp/mount");
    const FrontendPaths paths = frontendPathsFromConfig(*config);
    EXPECT_EQ(paths.ledSerialDevice, "/dev/pts/7");
    EXPECT_EQ(paths.chronyCommand, "/tmp/chronyc -c sources");
    EXPECT_EQ(paths.serialNumberFile, "/tmp/serial");
    EXPECT_EQ(paths.radarMountFile, "/tmp/mount");
}

}  // namespace
