/*
 * Sends a frame's detections as a run of UDP broadcast datagrams. publishPointCloud opens the
 * shared socket on demand, fills the common header fields once and reuses one packet buffer. For
 * each datagram it rewrites just the point count and the points, converted to Cartesian form.
 * sendPointCloudPacket takes the length from that header, so the count must be in place before it
 * is called.
 */
#include "publisher/point_cloud_publisher.h"

#include "publisher/coordinate_conversion.h"

#include <kelvaro_radar_api_core/point_cloud_packet.h>
#include <kelvaro_radar_api_core/protocol_fields.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kMaxPoints = KELVARO__MAX_RADAR_POINTS_PER_UDP_PACKET;
constexpr std::size_t kHeaderSize = KELVARO__RADAR_POINT_CLOUD_HEADER_SIZE;
constexpr std::size_t kPointSize = KELVARO__RADAR_POINT_SIZE;
constexpr std::size_t kPacketBytes = kHeaderSize + kMaxPoints * kPointSize;
// With 28 bytes of IPv4 and UDP headers this makes 1492, which fits the usual 1500-byte Ethernet
// payload without fragmentation.
static_assert(kPacketBytes == 1464, "a full datagram is a header and 60 points");

// Only the frame thread publishes, so the descriptor needs no lock.
int broadcast_socket = -1;

void writePoint(uint8_t* at, const xyz_detection& p)
{
    // This order is the wire order; the six floats take 24 bytes from at onwards.
    const float values[] = {p.x, p.y, p.z, p.velocity, p.snr, p.ground_velocity};
    for (float value : values) {
        kelvaro_set_protocol_field_float(at, value);
        at += sizeof(float);
    }
}

}  // namespace

int openBroadcastSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        perror("socket open");
        return fd;
    }
    const int enable = 1;
    // The system refuses a send to the broadcast address on a socket without this option.
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &enable, sizeof(enable)) != 0) {
        perror("setsockopt");
        // A failed attempt is repeated with the next frame, so a descriptor kept open here would
        // leak each time.
        close(fd);
        return -1;
    }
    return fd;
}

int sendPointCloudPacket(int socket_fd, const uint8_t* packet)
{
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(KELVARO__RADAR_POINT_CLOUD_UDP_PORT);
    inet_pton(AF_INET, "255.255.255.255", &destination.sin_addr);
    const auto* header = reinterpret_cast<const kelvaro_radar_point_cloud_packet_header*>(packet);
    const std::size_t length = kelvaro_radar_point_cloud_packet_size(header);
    if (sendto(socket_fd, packet, length, 0, reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) <
        0) {
        // Saved first because perror may itself change errno.
        const int error = errno;
        perror("sendto");
        return error;
    }
    return 0;
}

int publishPointCloud(const polar_point_t* points, uint16_t count, uint32_t position_id, uint32_t frame_index,
                      const std::chrono::system_clock::time_point& frame_time)
{
    if (points == nullptr) {
        return -1;
    }
    if (broadcast_socket == -1) {
        const int fd = openBroadcastSocket();
        if (fd < 0) {
            return -1;
        }
        // Stored only on success; until then the value stays -1 and the next call tries again.
        broadcast_socket = fd;
    }

    uint8_t packet[kPacketBytes];
    // Header fields not set below go out as zero.
    std::memset(packet, 0, sizeof(packet));
    auto* header = reinterpret_cast<kelvaro_radar_point_cloud_packet_header*>(packet);
    const auto timestamp = std::chrono::duration_cast<std::chrono::nanoseconds>(frame_time.time_since_epoch()).count();
    kelvaro_set_protocol_field_uint16_t(header->packet_type, kelvaro_packet_type_radar_point_cloud);
    kelvaro_set_protocol_field_uint16_t(header->protocol_version, KELVARO__RADAR_POINT_CLOUD_PROTOCOL_VERSION);
    kelvaro_set_protocol_field_uint32_t(header->frame_index, frame_index);
    kelvaro_set_protocol_field_uint64_t(header->timestamp, static_cast<uint64_t>(timestamp));
    // The field has 16 bits, so the upper half of the id is dropped: 65537 is sent as 1.
    kelvaro_set_protocol_field_uint16_t(header->radar_position_id, static_cast<uint16_t>(position_id & 0xFFFFu));
    // The total for the whole frame, the same in each of its datagrams, unlike
    // num_points_in_packet.
    kelvaro_set_protocol_field_uint16_t(header->num_points_expected, count);
    kelvaro_set_protocol_field_uint16_t(header->radar_mode, kelvaro_radar_mode_unknown);

    std::size_t sent = 0;
    while (sent < count) {
        // 130 points go out as 60, 60 and 10; a count of 0 sends nothing and still returns 0.
        const std::size_t m = std::min(kMaxPoints, count - sent);
        kelvaro_set_protocol_field_uint16_t(header->num_points_in_packet, static_cast<uint16_t>(m));
        for (std::size_t j = 0; j < m; ++j) {
            writePoint(packet + kHeaderSize + kPointSize * j, detection_polar_to_xyz(&points[sent + j]));
        }
        sent += m;
        sendPointCloudPacket(broadcast_socket, packet);
    }
    return 0;
}
