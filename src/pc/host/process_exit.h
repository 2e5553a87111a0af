// The end of the process: code addresses and the last flush of written drives.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "pc/host/disk_medium.h"

namespace host {

// The address relative to the program's load address, as segment (upper 16 bits)
// and offset (lower 16 bits).
void codeAddress(const void* address, uint16_t& segment, uint16_t& offset);

// Flushes every written disk; a failure writes a line on standard error and
// turns an exit status of 0 into 10. Returns the status to end with.
uint8_t flushWrittenDisks(const std::vector<std::unique_ptr<DiskMedium>>& disks, uint8_t status);

}  // namespace host
