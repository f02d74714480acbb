#pragma once
// Broadcasts a frame's detections as point-cloud datagrams of at most 60 points to
// 255.255.255.255:7769. One process-wide socket, opened at the first publication and kept open.

#include "records/detection.h"

#include <chrono>
#include <cstdint>

// -1 when points is null or no broadcast socket can be opened (the frame is dropped and the next
// call tries again), else 0. A failed send is reported and the remaining datagrams still go out.
int publishPointCloud(const polar_point_t* points, uint16_t count, uint32_t position_id, uint32_t frame_index,
                      const std::chrono::system_clock::time_point& frame_time);

// A new UDP socket allowed to broadcast, or a negative value.
int openBroadcastSocket();

// Sends one datagram, sized from its header. 0, or the C library's error number.
int sendPointCloudPacket(int socket_fd, const uint8_t* packet);
