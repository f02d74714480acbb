// Host-interrupt latency of the platform port: from a simulated chip raising its line to the handler
// call on the polling thread, which sweeps the four chips every millisecond.

#include "port/linux_board.h"
#include "port/port_board.h"
#include "port/rls_port.h"
#include "sim/board/simulated_board.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A chip that only raises its interrupt line.
class IrqChip : public kelvaro::sim::ChipEndpoint {
public:
    void setPins(bool, bool, int) override {}
    void spiWrite(const std::uint8_t*) override {}
    void spiRead(std::uint8_t word[2]) override { word[0] = word[1] = 0; }
    bool hostIrqPending() const override { return irq.load(); }

    std::atomic<bool> irq{false};
};

// Sends standard output to /dev/null while it lives: the port prints every step.
class SilencedStdout {
public:
    SilencedStdout() : saved_(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~SilencedStdout()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    SilencedStdout(const SilencedStdout&) = delete;
    SilencedStdout& operator=(const SilencedStdout&) = delete;

private:
    int saved_;
};

std::atomic<Clock::rep> handledAt{0};

// Masks the chip first, as the chip library's handler does.
void handler(std::uint8_t, void* context)
{
    rlsMaskHostIrq(context);
    handledAt = Clock::now().time_since_epoch().count();
}

void BM_HostIrqToHandler(benchmark::State& state)
{
    IrqChip chips[4];
    kelvaro::sim::SimulatedBoard board({&chips[0], &chips[1], &chips[2], &chips[3]});
    const SilencedStdout silenced;
    rlsUseBoard(board);
    rlsInitDeviceContexts();
    rlsOpenGPIO();
    rlsRegisterInterruptHandler(2, handler, nullptr);
    for (std::uint8_t chip = 0; chip < 4; ++chip) {
        rlsEnableDevice(chip);
    }
    double worstMs = 0;
    for (auto _ : state) {
        handledAt = 0;
        rlsUnmaskHostIrq(rlsGetDeviceContext(2));
        const Clock::time_point raised = Clock::now();
        chips[2].irq = true;
        while (handledAt.load() == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        chips[2].irq = false;
        const std::chrono::duration<double> latency = Clock::duration(handledAt.load()) - raised.time_since_epoch();
        state.SetIterationTime(latency.count());
        worstMs = std::max(worstMs, latency.count() * 1e3);
    }
    rlsStopIrqPollingThread();
    rlsUseBoard(linuxBoard());
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_HostIrqToHandler)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
