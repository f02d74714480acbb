#pragma once

// Message ids of the commands the library sends, one per entry point, made from the rows of
// mmwl_command_list.h. The simulated chips act on the ones that change their state and answer the others
// generically: a set stores its record, a get returns what the matching set stored.

#include <cstdint>

namespace mmwl {

enum class Command : std::uint16_t {
#define MMWL_RECORD_COMMAND(slot, entryPoint, Name, id, Record, body) Name = id,
#define MMWL_MAP_COMMAND(slot, entryPoint, Name, id) Name = id,
#define MMWL_COUNTED_COMMAND(slot, entryPoint, Name, id, Record, body) Name = id,
#define MMWL_DOWNLOAD_COMMAND(slot, entryPoint, Name, id) Name = id,
#define MMWL_UNSLOTTED_COMMAND(entryPoint, Name, id) Name = id,
#include <mmwavelink/mmwl_command_list.h>
};

}  // namespace mmwl
