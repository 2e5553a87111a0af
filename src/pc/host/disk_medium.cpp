// Picks the medium a disk name denotes and opens it.
#include "pc/host/disk_medium.h"

#include "pc/host/local_medium.h"

namespace host {

std::unique_ptr<DiskMedium> openDiskMedium(const std::string& name, std::string& reason) {
    std::unique_ptr<LocalMedium> local(new LocalMedium);
    if (!local->open(name, reason)) return nullptr;
    return local;
}

}  // namespace host
