// The log file of the stand-in PC: created or emptied under the name typed,
// unless that name leads to a disk of the run, to the storage under one, or to
// any block device.
#pragma once

#include <stdint.h>

#include <vector>

#include "pc/host/storage_map.h"

namespace host {

// Creates or empties the named file for writing; 0 with its handle, or the
// runtime's error code. A name that is or lies on a disk of disks, or is a
// block device, is refused as access denied (5) before anything is created or
// emptied, with a line on standard error saying why. A FIFO or other special
// file is opened without waiting; one that nothing reads from is refused.
uint16_t createLogHandle(const char* name, const std::vector<DiskStorage>& disks, uint16_t& handle,
                         const StorageResolver& resolver = StorageResolver());

}  // namespace host
