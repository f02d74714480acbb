#pragma once

#include <termios.h>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The LED controller's end of a pseudo-terminal: records every byte it
// receives and answers as told.
class PtyPeer {
public:
    enum class Mode { AckEverything, Silent, WrongAnswer };

    // In WrongAnswer mode the byte number wrongAt (counted from 1) is answered
    // with wrongByte, all others with the acknowledgement.
    explicit PtyPeer(Mode mode, std::size_t wrongAt = 0, std::uint8_t wrongByte = 0);
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& device() const { return device_; }
    std::vector<std::uint8_t> received() const;
    // The terminal's settings as the sender left them.
    termios lineSettings() const;
    // Bytes that arrived together in one read: 1 when the sender waits for
    // each acknowledgement.
    std::size_t largestBurst() const;

private:
    void serve();

    Mode mode_;
    std::size_t wrongAt_;
    std::uint8_t wrongByte_;
    int master_ = -1;
    int keeper_ = -1;
    std::string device_;
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> received_;
    std::size_t largestBurst_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
