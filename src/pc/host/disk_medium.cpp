// Picks the medium a disk name denotes and opens it.
#include "pc/host/disk_medium.h"

#include "pc/host/handles.h"
#include "pc/host/local_medium.h"
#include "pc/host/nbd_uri.h"
#if VANTREL_HAVE_NBD
#include "pc/host/nbd_medium.h"
#endif

namespace host {

// Opens a disk name as an NBD export or a local medium, judged by the form of the name, and holds
// the message code that media share. A medium is handed to the caller only once its open succeeds;
// otherwise it is destroyed and null is returned. Failure lines go from sayFailure through
// sayOnce, which drops a kind already said for that disk.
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

std::string DiskMedium::lineLead() const {
    if (driveIndex < 0) return "vantrel: " + name() + ": ";
    return "vantrel: drive " + std::to_string(driveIndex) + " (" + name() + "): ";
}

void DiskMedium::sayFailure(const std::string& what, const std::string& reason) {
    // The kind is the reason alone, so the same reason on other sectors stays silent.
    sayOnce("reason " + reason, lineLead() + what + ": " + reason);
}

void DiskMedium::sayOnce(const std::string& kind, const std::string& line) {
    // The brackets keep a kind from matching as part of a longer one.
    std::string key = "[" + kind + "]";
    if (kindsSaid.find(key) != std::string::npos) return;
    kindsSaid += key;
    writeErrorLine(line);
}

std::string sectorsText(uint64_t lba, uint64_t count) {
    // Expects count >= 1; lba 0 with count 126 gives 0-125.
    return count == 1 ? "sector " + std::to_string(lba)
                      : "sectors " + std::to_string(lba) + "-" + std::to_string(lba + count - 1);
}

std::string shownDiskName(const std::string& name) { return isNbdUri(name) ? uriWithoutSecrets(name) : name; }

}  // namespace host
