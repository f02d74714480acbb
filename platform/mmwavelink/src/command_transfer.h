#pragma once

// Sends a record to, or reads one from, every chip of a map under the global
// command lock, split into chunks as the transport needs.

#include <mmwavelink/mmwl_client.h>
#include <mmwavelink/mmwl_commands.h>

#include <cstddef>
#include <cstdint>

std::int32_t setRecord(DeviceMap map, mmwl::Command command, std::uint16_t key, const void* record, std::size_t length);
std::int32_t getRecord(DeviceMap map, mmwl::Command command, std::uint16_t key, void* record, std::size_t length);
