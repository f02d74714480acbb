// Runs kelvaro_listen and broadcasts hand-built datagrams to it. Must run inside a private network
// namespace (tools/netns_run.sh, as ctest does): anywhere a real interface is up the broadcasts could
// leave the machine, so the tests skip themselves.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Broadcasts cannot leave a network namespace whose only interface is loopback.
bool onlyLoopbackReachable()
{
    struct if_nameindex* interfaces = if_nameindex();
    // A failed listing counts as not isolated, so the tests skip rather than broadcast.
    if (!interfaces)
        return false;
    bool only_loopback = true;
    // The array ends with an entry of index 0. One name other than lo is enough to refuse, even if
    // that interface is down.
    for (const struct if_nameindex* i = interfaces; i->if_index != 0; ++i)
        only_loopback = only_loopback && std::strcmp(i->if_name, "lo") == 0;
    if_freenameindex(interfaces);
    return only_loopback;
}

// Big-endian writer for datagrams built without the library.
class Datagram {
public:
    Datagram& u16(std::uint16_t v) { return put(v, 2); }
    Datagram& u32(std::uint32_t v) { return put(v, 4); }
    Datagram& u64(std::uint64_t v) { return put(v, 8); }
    Datagram& f32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return put(bits, 4);
    }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    Datagram& put(std::uint64_t v, int width)
    {
        // Highest byte first: u16(0x0102) appends 01, then 02.
        for (int i = width - 1; i >= 0; --i)
            bytes_.push_back((unsigned char)(v >> (8 * i)));
        return *this;
    }
    std::vector<unsigned char> bytes_;
};

struct PointValues {
    float x, y, z, velocity, snr, ground_velocity;
};

// Sent and expected values both come from here. i counts over the whole frame, so split datagrams
// join up: point 2 of frame 7 is 2.5, -2, 0.25, 7, 12, -1.5. Four decimals print such values
// exactly; y of point 0 is negative zero and prints as -0.0000.
PointValues pointOf(std::uint32_t frame, int i)
{
    return {i + 0.5f, -float(i), 0.25f, float(frame), 10.0f + i, -1.5f};
}

// expected is the point count of the whole frame, count that of this datagram. first picks the
// values but is not sent. The header takes 24 bytes and each point 24, so 60 points make 1464
// bytes.
Datagram pointCloudDatagram(std::uint32_t frame, std::uint64_t timestamp, std::uint16_t position,
                            std::uint16_t expected, int first, int count, std::uint16_t mode)
{
    Datagram d;
    d.u16(1).u16(2).u32(frame).u64(timestamp).u16(position).u16(expected).u16(std::uint16_t(count)).u16(mode);
    for (int i = first; i < first + count; ++i) {
        const PointValues p = pointOf(frame, i);
        d.f32(p.x).f32(p.y).f32(p.z).f32(p.velocity).f32(p.snr).f32(p.ground_velocity);
    }
    return d;
}

std::string expectedFrame(std::uint32_t frame, std::uint64_t timestamp, int position, int mode, int points)
{
    std::ostringstream s;
    s << "frame " << frame << " timestamp " << timestamp << " position " << position << " mode " << mode << " points "
      << points << "/" << points << "\n";
    char line[128];
    for (int i = 0; i < points; ++i) {
        const PointValues p = pointOf(frame, i);
        std::snprintf(line, sizeof line, "  %.4f %.4f %.4f %.4f %.4f %.4f\n", p.x, p.y, p.z, p.velocity, p.snr,
                      p.ground_velocity);
        s << line;
    }
    return s.str();
}

void broadcast(const std::vector<unsigned char>& bytes)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_GE(fd, 0);
    const int on = 1;
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(7769);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    EXPECT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              ssize_t(bytes.size()));
    close(fd);
}

// kelvaro_listen as a child, with its standard output and error on pipes.
class Listener {
public:
    explicit Listener(std::vector<std::string> arguments)
    {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        // Inserted before any pointers are taken, as the insertion may move the strings.
        arguments.insert(arguments.begin(), KELVARO_LISTEN);
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // A failed spawn leaves -1, which the destructor must not signal: kill with -1 would reach
        // every process it may.
        if (posix_spawn(&pid_, KELVARO_LISTEN, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // From here only the child holds write ends, so its exit brings end of file to both pipes;
        // with these left open finish() would read for ever.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = fdopen(err[0], "r");
    }
    ~Listener()
    {
        // Positive only if finish() has not reaped the child, as after a failed assertion; it is
        // then killed and reaped so that none is left behind.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
        if (err_)
            std::fclose(err_);
    }

    // Waits for the line that says the socket is bound.
    bool waitUntilListening()
    {
        // Datagrams sent before the socket is bound would be lost, so the tests call this first.
        // End of file means that the listener exited without the line, and gives false.
        char line[256];
        while (err_ && std::fgets(line, sizeof line, err_))
            if (std::strstr(line, "listening"))
                return true;
        return false;
    }

    // Everything the listener printed, once it has exited; its exit code.
    int finish(std::string& printed)
    {
        char buffer[4096];
        // Output is drained up to end of file before the wait, since a child blocked on a full
        // pipe would never exit.
        for (ssize_t n; (n = read(out_, buffer, sizeof buffer)) > 0;)
            printed.append(buffer, std::size_t(n));
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::FILE* err_ = nullptr;
};

class PointCloudListener : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onlyLoopbackReachable())
            GTEST_SKIP() << "broadcasts only inside tools/netns_run.sh";
    }
};

}  // namespace

// Frame 7 comes in three parts, 60 + 60 + 30 = 150 points, and is printed once with the first
// part's timestamp. Frames 7, 8 and 40 make up the three allowed, so the last datagram must not
// show. The 20 seconds only bound a run that misses one.
TEST_F(PointCloudListener, PrintsReassembledFramesAndStopsAfterN)
{
    Listener listener({"--frames", "3", "--seconds", "20"});
    ASSERT_TRUE(listener.waitUntilListening());

    const std::uint64_t ts = 1700000000123456789ull;
    broadcast({0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00});  // a mode-change request: not a point cloud
    broadcast({0xde, 0xad});
    broadcast(pointCloudDatagram(7, ts, 3, 150, 0, 60, 1).bytes());
    broadcast(pointCloudDatagram(7, ts + 1, 3, 150, 60, 60, 1).bytes());
    broadcast(pointCloudDatagram(7, ts + 2, 3, 150, 120, 30, 1).bytes());
    broadcast(pointCloudDatagram(8, ts + 100, 3, 2, 0, 2, 1).bytes());
    broadcast(pointCloudDatagram(40, 99, 12, 1, 0, 1, 0xFFFF).bytes());  // a second radar
    broadcast(pointCloudDatagram(9, ts + 200, 3, 1, 0, 1, 1).bytes());   // past the frame limit

    std::string printed;
    EXPECT_EQ(listener.finish(printed), 0);
    EXPECT_EQ(printed, expectedFrame(7, ts, 3, 1, 150) + expectedFrame(8, ts + 100, 3, 1, 2) +
                           expectedFrame(40, 99, 12, 65535, 1));
}

// A fraction of a second is accepted, and running out of time is a normal exit with code 0.
TEST_F(PointCloudListener, StopsAfterTheTimeLimitWithoutTraffic)
{
    Listener listener({"--seconds", "0.3"});
    ASSERT_TRUE(listener.waitUntilListening());
    std::string printed;
    EXPECT_EQ(listener.finish(printed), 0);
    EXPECT_EQ(printed, "");
}

// A plain TEST, as nothing is sent and no private network is needed. The shell splits each string,
// so --frames -2 arrives as two arguments, and system() returns a wait status that has to be
// decoded.
TEST(PointCloudListenerOptions, RefusesBadOptions)
{
    for (const char* bad : {"--frames", "--frames -2", "--seconds x", "--seconds -1", "extra"}) {
        const std::string command = std::string(KELVARO_LISTEN) + " " + bad + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 64) << bad;
    }
}
