#ifndef KELVARO_RADAR_API_CORE_H
#define KELVARO_RADAR_API_CORE_H

#include "kelvaro_radar_api_core/diagnostics.h"
#include "kelvaro_radar_api_core/point_cloud_packet.h"
#include "kelvaro_radar_api_core/point_cloud_receiver.h"
#include "kelvaro_radar_api_core/protocol_fields.h"

#endif
