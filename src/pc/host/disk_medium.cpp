// Picks the medium a disk name denotes and opens it.
#include "pc/host/disk_medium.h"

#include "pc/host/local_medium.h"
#include "pc/host/nbd_uri.h"
#if VANTREL_HAVE_NBD
#include "pc/host/nbd_medium.h"
#endif

namespace host {

std::unique_ptr<DiskMedium> openDiskMedium(const std::string& name, const MediumSettings& settings,
                                           std::string& reason) {
    if (isNbdUri(name)) {
#if VANTREL_HAVE_NBD
        std::unique_ptr<NbdMedium> nbd(new NbdMedium(settings.timeLimitSeconds));
        if (!nbd->open(name, reason)) return nullptr;
        return nbd;
#else
        (void)settings;
        reason = "this vantrel was built without libnbd and cannot reach NBD exports";
        return nullptr;
#endif
    }
    std::unique_ptr<LocalMedium> local(new LocalMedium);
    if (!local->open(name, reason)) return nullptr;
    return local;
}

std::string shownDiskName(const std::string& name) { return isNbdUri(name) ? uriWithoutSecrets(name) : name; }

}  // namespace host
