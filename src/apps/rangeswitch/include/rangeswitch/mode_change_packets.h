#pragma once

// Wire layout of the mode-change request and its acknowledgement. Fields are byte arrays, so the
// structs carry no padding and sit at any address; read and write them only with the protocol
// field helpers, which keep them big-endian.

#include <cstdint>

#define KELVARO__SET_RADAR_MODE_UDP_PORT 7770

struct kelvaro_set_radar_mode_packet {
    std::uint8_t packet_type[2];
    std::uint8_t protocol_version[2];
    std::uint8_t echo_value[2];
    std::uint8_t radar_mode[2];
};
static_assert(sizeof(kelvaro_set_radar_mode_packet) == 8, "a request is 8 bytes on the wire");

struct kelvaro_set_radar_mode_acknowledgement_packet {
    std::uint8_t packet_type[2];
    std::uint8_t protocol_version[2];
    std::uint8_t echo_value[2];
    std::uint8_t radar_mode[2];
    std::uint8_t error_code[4];
};
static_assert(sizeof(kelvaro_set_radar_mode_acknowledgement_packet) == 12,
              "an acknowledgement is 12 bytes on the wire");

// The only protocol version of the mode-change datagrams.
constexpr std::uint16_t set_radar_mode_protocol_version = 1;

// Values of error_code in the acknowledgement.
constexpr std::uint32_t set_radar_mode_accepted = 0;
constexpr std::uint32_t set_radar_mode_unsupported = 1;
constexpr std::uint32_t set_radar_mode_bad_version = 71;

struct ModeChangeRequest {
    std::uint16_t protocol_version;
    std::uint16_t echo_value;
    std::uint16_t radar_mode;
};

bool isModeChangeRequest(const kelvaro_set_radar_mode_packet& packet);
ModeChangeRequest readModeChangeRequest(const kelvaro_set_radar_mode_packet& packet);

// The acknowledgement always carries version 1, and the request's echo value and mode unchanged.
kelvaro_set_radar_mode_acknowledgement_packet makeModeChangeAcknowledgement(const ModeChangeRequest& request,
                                                                            std::uint32_t error_code);
