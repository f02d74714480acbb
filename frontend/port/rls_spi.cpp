#include "board/board_wiring.h"
#include "port/osi_services.h"
#include "port/rls_port.h"
#include "port_state.h"

#include <cstdio>
#include <optional>

namespace {

constexpr const char* kLinkVersion = "1.1.5.4.22.11.18";

enum class SpiAccess { closed, noContext, notOpen, held };

// The closed flag is checked and the SPI lock taken under the flag's mutex, so the last close, which
// sets the flag and then takes the SPI lock to close the device, waits for a transfer already past the
// check and no later transfer can reach the lock it deletes.
SpiAccess takeSpi(const void* context)
{
    PortState& state = portState();
    pthread_mutex_lock(&state.spiClosedMutex);
    SpiAccess access = SpiAccess::held;
    if (state.spiClosed) {
        access = SpiAccess::closed;
    } else if (context == nullptr) {
        access = SpiAccess::noContext;
    } else if (osiLockObjLock(&state.spiLock, OSI_WAIT_FOREVER) != 0) {
        std::puts("SPI device is not open");
        access = SpiAccess::notOpen;
    }
    pthread_mutex_unlock(&state.spiClosedMutex);
    return access;
}

// The lock stays while a transfer holds it: the last close waits for the transfer before deleting it.
void releaseSpi()
{
    osiLockObjUnlock(&portState().spiLock);
}

// Takes the SPI lock and selects the context's chip. Nothing when both succeeded (the caller releases the
// lock); otherwise what the transfer returns: 0 once closed, -7 without a context, its own failure code
// when the device is not open or the chip cannot be selected.
std::optional<int32_t> startTransfer(const void* context, int32_t failure)
{
    switch (takeSpi(context)) {
    case SpiAccess::closed:
        return 0;
    case SpiAccess::noContext:
        return -7;
    case SpiAccess::notOpen:
        return failure;
    case SpiAccess::held:
        break;
    }
    if (rlsSelectSpiDevice(static_cast<const DeviceContext*>(context)->deviceIndex) != 0) {
        std::puts("Error setting SPI Device");
        releaseSpi();
        return failure;
    }
    return std::nullopt;
}

// Under the SPI lock: the polling thread may be reading another chip's message, and a chip select
// in the middle of it would hand the rest of that message's words to this chip.
void selectChipAfterOpen(uint8_t deviceIndex)
{
    std::puts("Setting Chip Select");
    PortState& state = portState();
    osiLockObjLock(&state.spiLock, OSI_WAIT_FOREVER);
    if (rlsSelectSpiDevice(deviceIndex) != 0) {
        std::puts("Could not set SPI device (Chip Select)");
    }
    osiLockObjUnlock(&state.spiLock);
}

void configureSpi(int descriptor)
{
    Board& board = *portState().board;
    std::uint8_t mode = kSpiMode;
    if (!board.setSpiMode(descriptor, mode)) {
        std::puts("Could not set SPI mode");
    }
    std::printf("SPI mode = %hhu\n", mode);
    std::uint8_t bits = kSpiBitsPerWord;
    if (!board.setSpiBitsPerWord(descriptor, bits)) {
        std::puts("Could not set SPI bits per word");
    }
    std::printf("SPI bits per word = %hhu\n", bits);
    std::uint32_t hz = kSpiMaxSpeedHz;
    if (!board.setSpiMaxSpeed(descriptor, hz)) {
        std::puts("Could not set SPI max speed");
    }
    std::printf("SPI max speed Hz = %u\n", hz);
}

}  // namespace

int32_t rlsOpenSpi(void)
{
    PortState& state = portState();
    if (state.spiDescriptor != 0) {
        return -8;
    }
    std::puts("rlsOpenSpi");
    pthread_mutex_lock(&state.spiClosedMutex);
    if (state.spiLock == nullptr) {
        osiLockObjCreate(&state.spiLock, "gBorrinSpiMutex");
    }
    pthread_mutex_unlock(&state.spiClosedMutex);
    const int descriptor = state.board->openSpi(kSpiDevice);
    std::printf("SPI Device Handle: %d\n", descriptor);
    if (descriptor <= 0) {
        state.spiDescriptor = 0;
        std::puts("Could not open SPI device");
        return -1;
    }
    state.spiDescriptor = descriptor;
    configureSpi(descriptor);
    return 0;
}

void* rlsCommIfOpen(uint8_t deviceIndex)
{
    if (deviceIndex >= kChipCount) {
        return nullptr;
    }
    std::printf("[VER] mmWaveLink Studio Version: %s\r\n", kLinkVersion);
    PortState& state = portState();
    DeviceContext& context = state.contexts[deviceIndex];
    if (state.spiDescriptor != 0) {
        std::puts("SPI Port already Open and initalized");
    } else {
        std::printf("\n\n**** OPENING SPI DEVICE ****\n");
        if (rlsOpenSpi() != 0) {
            std::puts("SPI Port Open error");
            selectChipAfterOpen(deviceIndex);
            rlsCloseSpi();
            // The polling thread may be sweeping this context: its locks stay, the chip is left out.
            pthread_mutex_lock(&context.stateLock);
            context.enabled = 0;
            context.irqHandler = nullptr;
            pthread_mutex_unlock(&context.stateLock);
            return nullptr;
        }
    }
    selectChipAfterOpen(deviceIndex);
    std::puts("Comm Interfaces Opened Successfully");
    ++state.spiUseCount;
    return &context;
}

int32_t rlsCommIfRead(void* context, uint8_t* buffer, uint16_t length)
{
    if (const std::optional<int32_t> refusal = startTransfer(context, -4)) {
        return *refusal;
    }
    PortState& state = portState();
    int count = 0;
    // Whole words only: an odd last byte is never read, and the count then tells the read failed.
    for (uint16_t i = 0; i + 1 < length; i += 2) {
        std::uint8_t word[2] = {0, 0};
        const int got = state.board->readSpiWord(state.spiDescriptor, word);
        if (got <= 0) {
            releaseSpi();
            return -4;
        }
        buffer[i] = word[1];
        buffer[i + 1] = word[0];
        count += got;
    }
    releaseSpi();
    if (count == length) {
        return count;
    }
    std::puts("Read transfer error ");
    return -4;
}

int32_t rlsCommIfWrite(void* context, const uint8_t* data, uint16_t length)
{
    if (const std::optional<int32_t> refusal = startTransfer(context, -2)) {
        return *refusal;
    }
    PortState& state = portState();
    int written = 0;
    for (uint16_t i = 0; i + 1 < length; i += 2) {
        const std::uint8_t word[2] = {data[i + 1], data[i]};
        written += state.board->writeSpiWord(state.spiDescriptor, word);
    }
    releaseSpi();
    if (written == length) {
        return length;
    }
    std::puts("Failed to write to the SPI bus.");
    return -2;
}

int32_t rlsCloseSpi(void)
{
    PortState& state = portState();
    if (state.spiUseCount > 0) {
        --state.spiUseCount;
    }
    std::puts("rlsCloseSpi");
    pthread_mutex_lock(&state.spiClosedMutex);
    state.spiClosed = true;
    pthread_mutex_unlock(&state.spiClosedMutex);
    if (state.spiDescriptor != 0 && state.spiUseCount == 0) {
        pthread_mutex_lock(&state.spiClosedMutex);
        osiLockObjLock(&state.spiLock, OSI_WAIT_FOREVER);
        state.board->closeSpi(state.spiDescriptor);
        state.spiDescriptor = 0;
        osiLockObjUnlock(&state.spiLock);
        osiLockObjDelete(&state.spiLock);
        state.spiLock = nullptr;
        pthread_mutex_unlock(&state.spiClosedMutex);
    }
    return 0;
}

int32_t rlsCommIfClose(void*)
{
    return rlsCloseSpi();
}
