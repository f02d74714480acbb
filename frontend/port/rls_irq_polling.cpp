/*
 * Watches the chips' interrupt lines by polling and calls the registered handlers from a single
 * thread. rlsEnableDevice marks a chip enabled and starts the thread if none runs; each sweep
 * reads the lines of enabled, unmasked chips and calls the handler while the line is high. Each
 * context has two locks: stateLock covers the enabled flag and the handler, irqMaskLock only the
 * mask. GPIO must be open before the first enable, and rlsStopIrqPollingThread ends both the
 * thread and the GPIO access.
 */
#include "board/board_wiring.h"
#include "port/osi_services.h"
#include "port/rls_port.h"
#include "port_state.h"

#include <cstdio>
#include <ctime>

namespace {

void printPollingThread()
{
    const pthread_t thread = portState().pollingThread;
    printHandleBytes(&thread, sizeof thread);
}

void sweep(DeviceContext& context)
{
    pthread_mutex_lock(&context.irqMaskLock);
    // The mask is copied and its lock dropped before stateLock is taken. A mask set after this
    // copy takes effect at the next sweep.
    const bool masked = context.irqMasked != 0;
    pthread_mutex_unlock(&context.irqMaskLock);

    // The handler runs under stateLock and may mask its own chip, which takes only irqMaskLock.
    pthread_mutex_lock(&context.stateLock);
    if (context.enabled && !masked) {
        const int32_t level = rlsGetGPIOLine(portState().gpioChip, context.irqLine);
        if (level < 0) {
            // The test is on the level, not on an edge: a line still high at the next sweep calls
            // the handler again unless the chip has been masked.
            std::printf("Error reading GPIO IRQ line: [%u]\n", context.irqLine);
        } else if (level == 1 && context.irqHandler != nullptr) {
            context.irqHandler(context.deviceIndex, &context);
        }
    }
    pthread_mutex_unlock(&context.stateLock);
}

// Sweeps the four chips every millisecond. The stop request is read only at the sleep between sweeps,
// where the thread holds no lock.
void* rlsHostIrqWorker(void*)
{
    std::puts("**** Starting rlsHostIrqWorker");
    PortState& state = portState();
    for (;;) {
        for (DeviceContext& context : state.contexts) {
            sweep(context);
        }
        rlsDelayMs(1);
        if (state.pollingThreadStop) {
            return nullptr;
        }
    }
}

int32_t startPollingThread(DeviceContext& context)
{
    PortState& state = portState();
    // One thread serves all contexts, so enabling a second chip only sets its flag.
    if (state.pollingThreadRunning) {
        std::printf("Polling thread already running: ");
        printPollingThread();
        return 0;
    }
    // Cleared before the thread exists; a stop left over from an earlier run would end the new
    // thread after its first sweep.
    state.pollingThreadStop = false;
    if (pthread_create(&state.pollingThread, nullptr, rlsHostIrqWorker, &context) != 0) {
        std::puts("Error creating thread");
        return -9;
    }
    state.pollingThreadRunning = 1;
    std::printf("Created new thread:");
    printPollingThread();
    return 0;
}

int32_t setIrqMask(void* context, uint8_t masked)
{
    if (context == nullptr) {
        return -7;
    }
    // The pointer must be a DeviceContext, such as the one the sweep passes to a handler.
    DeviceContext& device = *static_cast<DeviceContext*>(context);
    pthread_mutex_lock(&device.irqMaskLock);
    device.irqMasked = masked;
    pthread_mutex_unlock(&device.irqMaskLock);
    return 0;
}

}  // namespace

int32_t rlsEnableDevice(uint8_t deviceIndex)
{
    std::printf("Device Index [%u] rlsEnableDevice\n", deviceIndex);
    DeviceContext* context = rlsGetDeviceContext(deviceIndex);
    if (context == nullptr) {
        return -7;
    }
    pthread_mutex_lock(&context->stateLock);
    context->enabled = 1;
    pthread_mutex_unlock(&context->stateLock);
    pthread_mutex_lock(&context->stateLock);
    std::printf("Starting IRQ Polling Thread for device: %d\n", deviceIndex);
    pthread_mutex_unlock(&context->stateLock);
    return startPollingThread(*context);
}

int32_t rlsDisableDevice(uint8_t deviceIndex)
{
    std::printf("Device [%u] rlsDisableDevice\n", deviceIndex);
    DeviceContext* context = rlsGetDeviceContext(deviceIndex);
    if (context == nullptr) {
        return -7;
    }
    // Waits for a handler of this chip that is still running, so none runs once this returns. A
    // handler must not call it for its own chip, as the sweep already holds this lock. The thread
    // itself goes on.
    pthread_mutex_lock(&context->stateLock);
    context->enabled = 0;
    pthread_mutex_unlock(&context->stateLock);
    return 0;
}

int32_t rlsMaskHostIrq(void* context)
{
    return setIrqMask(context, 1);
}

int32_t rlsUnmaskHostIrq(void* context)
{
    return setIrqMask(context, 0);
}

int32_t rlsWaitIrqStatus(void* context, uint8_t level)
{
    if (context == nullptr) {
        return -7;
    }
    const uint8_t line = static_cast<DeviceContext*>(context)->irqLine;
    // There is no time limit: the loop ends when the line reaches the level or a read fails.
    for (;;) {
        const int32_t value = rlsGetGPIOLine(portState().gpioChip, line);
        if (value < 0) {
            std::puts("Error Reading GPIO HOST INT Line");
            return -4;
        }
        if (value == level) {
            return 0;
        }
        rlsDelayMs(2);
    }
}

int32_t rlsRegisterInterruptHandler(uint8_t deviceIndex, RlsIrqHandler handler, void* arg)
{
    DeviceContext* context = rlsGetDeviceContext(deviceIndex);
    if (context == nullptr) {
        return -7;
    }
    // Handler and argument change together and never during a call of the old handler. As with
    // disabling, a handler cannot call this for its own chip.
    pthread_mutex_lock(&context->stateLock);
    std::printf("Device [%u] Register interrupt handler\n", deviceIndex);
    context->irqHandler = handler;
    context->irqHandlerArg = arg;
    pthread_mutex_unlock(&context->stateLock);
    return 0;
}

int32_t rlsDelayMs(uint32_t milliseconds)
{
    // nanosleep wants less than a second in the nanosecond field: 1500 ms becomes 1 s and
    // 500000000 ns. A signal can cut the sleep short, which gives -1.
    const timespec length{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    return nanosleep(&length, nullptr);
}

int32_t rlsStopIrqPollingThread(void)
{
    PortState& state = portState();
    std::printf("***** rlsStopIrqPollingThread for thread: ");
    printPollingThread();
    const bool running = state.pollingThreadRunning != 0;
    // A thread cannot join itself, so a call from inside a handler skips the stop and the join.
    const bool self = running && pthread_equal(pthread_self(), state.pollingThread);
    if (!running) {
        std::puts("Polling thread not running");
    } else if (self) {
        std::puts("Current Thread is the same as gPollingThread");
    } else {
        std::puts("Calling pthread_cancel");
        // This flag is what ends the thread. It finishes its sweep first, so the join also waits
        // for a running handler, and the caller must not hold a context's stateLock.
        state.pollingThreadStop = true;
        std::puts("Calling pthread_join");
        pthread_join(state.pollingThread, nullptr);
        std::puts("Thread Exited!");
        state.pollingThreadRunning = 0;
    }
    std::puts("Close GPIO Interface");
    // The exchange hands the chip to one caller, so a repeated stop does not close it twice. After
    // a join the worker no longer reads lines from it.
    if (void* chip = state.gpioChip.exchange(nullptr)) {
        state.board->closeGpioChip(chip);
    }
    osiLockObjDelete(&state.gpioLock);
    state.gpioLock = nullptr;
    return 0;
}
