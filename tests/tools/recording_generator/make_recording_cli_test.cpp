/*
 * Starts the recording generator as a separate process and judges it by exit code, standard output
 * and the files it leaves. Each test writes into its own temporary directory, passes the paths on
 * the command line and compares the results with values from the library or worked out by hand.
 * Exit code 0 means success, 64 refused arguments and 1 an output that can't be created.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "recording_generator/radar_layout.h"
#include "recording_generator/scene_model.h"
#include "support/temp_dir.h"

using namespace kelvaro::recording;
namespace fs = std::filesystem;

namespace {

struct Result {
    int exit_code;
    std::string out;
};

// Runs the command through the shell, which splits the arguments, so paths in them may not contain
// spaces. Standard error is discarded. An exit code of -1 means that the pipe could not be opened
// or that the process did not exit normally.
Result runGenerator(const std::string& arguments)
{
    const std::string command = std::string(KELVARO_MAKE_RECORDING) + " " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    Result r{-1, ""};
    if (!pipe)
        return r;
    char buffer[4096];
    // Reads until end of file before pclose, so the generator can't block on a full pipe or lose
    // its reader while it still prints.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

TEST(MakeRecordingCli, WritesTheRecordingAndPrintsWhereTheTargetsAre)
{
    TempDir dir;
    const fs::path raw = dir.path() / "scene.raw";
    const Result r = runGenerator("--output " + raw.string() + " --frames 2 --range long --noise 3 --start-ns 5 " +
                                  "--frame-period-ms 50 --target range=100,vel=-2,az=10,el=1,amp=900 " + "--peakval " +
                                  (dir.path() / "pv.txt").string() + " --channel-gain 4=0,2");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(fs::file_size(raw), 2 * kFrameBytes);
    // The second stamp is the start of 5 ns plus one period of 50 ms, or 50000000 ns.
    EXPECT_EQ(readWholeFile(dir.path() / "scene.timestamps"), "5\n50000005\n");
    // The file starts with channel 4, the first receiver of /dev/awr1, so the gain given for
    // channel 4 comes first and channel 5 follows with the default of 1.
    EXPECT_EQ(readWholeFile(dir.path() / "pv.txt").substr(0, 12), "(0,2):(1,0):");

    RadarGeometry long_range;
    // Has to match --range long, or the expected range bin would be computed on another scale.
    long_range.range_bin_size = 0.78125f;
    Target t;
    t.range_m = 100;
    t.velocity_mps = -2;
    t.azimuth_deg = 10;
    t.elevation_deg = 1;
    const ExpectedDetection e = expectedDetection(t, long_range);
    std::ostringstream bins;
    // The arrows on both sides pin the whole group of numbers, so that a bin such as 28 can't
    // match the end of 128.
    bins << "-> " << e.range_idx << " " << e.doppler_idx << " " << e.velocity_idx << " " << e.azimuth_idx << " "
         << e.elevation_idx << " ->";
    EXPECT_NE(r.out.find(bins.str()), std::string::npos) << r.out;
}

TEST(MakeRecordingCli, DefaultSceneHasSeveralTargets)
{
    TempDir dir;
    const Result r = runGenerator("-o " + (dir.path() / "d.raw").string() + " -n 1");
    ASSERT_EQ(r.exit_code, 0);
    std::size_t lines = 0;
    for (char c : r.out)
        lines += c == '\n';
    // One line per target plus a single further line.
    EXPECT_EQ(lines, 1 + defaultScene(RadarGeometry{}).size());
    EXPECT_EQ(fs::file_size(dir.path() / "d.raw"), kFrameBytes);
}

TEST(MakeRecordingCli, MovingSensorSceneChangesFromFrameToFrame)
{
    TempDir dir;
    const fs::path raw = dir.path() / "moving.raw";
    const Result r =
        runGenerator("-o " + raw.string() + " -n 2 --noise 0 --ego-velocity 8,1.5 --static-scatterers 30 " +
                     "--mover range=30,az=-20,vx=-6,vy=0");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The sensor frame has y reversed, so vy 1.5 becomes vs_y -1.5. The magnitude is sqrt(64 +
    // 2.25) = 8.139 and the angle atan(1.5 / 8) = 10.620 degrees.
    EXPECT_NE(r.out.find("vs_x 8.000 vs_y -1.500 vs_xy_mag 8.139 vs_alpha 10.620"), std::string::npos) << r.out;
    // This is the mover's own velocity along the line of sight, -6 cos 20 = -5.638, without a
    // share of the sensor's motion.
    EXPECT_NE(r.out.find("movers with radial velocity over ground: -5.638"), std::string::npos) << r.out;
    const std::string frames = readWholeFile(raw);
    ASSERT_EQ(frames.size(), 2 * kFrameBytes);
    // Noise is off, so a difference between the frames can only come from the scene.
    EXPECT_NE(frames.compare(0, kFrameBytes, frames, kFrameBytes, kFrameBytes), 0);
}

TEST(MakeRecordingCli, RepeatedEgoVelocitiesGiveFramesVelocitiesOfTheirOwn)
{
    TempDir dir;
    const fs::path raw = dir.path() / "turning.raw";
    const Result r = runGenerator("-o " + raw.string() +
                                  " -n 3 --noise 0 --static-scatterers 30 --ego-velocity 8,0 --ego-velocity 0,3");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("# sensor over ground from frame 0: vx 8.000 vy 0.000 m/s -> vs_x 8.000 vs_y -0.000"),
              std::string::npos)
        << r.out;
    // The second velocity takes over at frame 1. Three frames are asked for with two velocities,
    // so the list may be shorter than the recording.
    EXPECT_NE(r.out.find("# sensor over ground from frame 1: vx 0.000 vy 3.000 m/s -> vs_x 0.000 vs_y -3.000"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(fs::file_size(raw), 3 * kFrameBytes);
}

TEST(MakeRecordingCli, RefusesBadArguments)
{
    TempDir dir;
    const std::string out = " -o " + (dir.path() / "x.raw").string();
    for (const std::string& bad :
         {std::string("-n 1"), out + " --target vel=3", out + " --range Long", out + " --frames -1",
          out + " --noise -1", out + " --channel-gain 192=1,0", out + " --velocity-bin-size 0", out + " stray",
          out + " --bogus", out + " --ego-velocity 8,1 --target range=20", out + " --mover range=20,az=5",
          out + " --static-scatterers 10", out + " --ego-velocity 8"})
        EXPECT_EQ(runGenerator(bad).exit_code, 64) << bad;
    // Arguments have to be checked before the output is opened, so a refused call leaves no file
    // behind.
    EXPECT_FALSE(fs::exists(dir.path() / "x.raw"));
    EXPECT_EQ(runGenerator("-o " + (dir.path() / "no" / "x.raw").string() + " -n 1").exit_code, 1);
    EXPECT_EQ(runGenerator("--help").exit_code, 0);
}
