// The end of the process: code addresses and the last flush of written drives.
#include "pc/host/process_exit.h"

#include <string.h>

#include "pc/host/handles.h"

// Set by the linker at the first byte of the program's image.
extern char __executable_start;

namespace host {

void codeAddress(const void* address, uint16_t& segment, uint16_t& offset) {
    uintptr_t relative = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(&__executable_start);
    segment = uint16_t(relative >> 16);
    offset = uint16_t(relative);
}

uint8_t flushWrittenDisks(const std::vector<std::unique_ptr<DiskMedium>>& disks, uint8_t status) {
    const uint8_t incomplete = 10;
    for (const std::unique_ptr<DiskMedium>& disk : disks)
        if (disk->written()) disk->startFlush();
    for (const std::unique_ptr<DiskMedium>& disk : disks) {
        int error = 0;
        if (!disk->written() || disk->flush(error)) continue;
        disk->sayFailure("flush: written data may not have reached the disk", strerror(error));
        if (status == 0) status = incomplete;
    }
    return status;
}

}  // namespace host
