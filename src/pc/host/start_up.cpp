// The host edition's start: from the command line to a stand-in PC ready to run.
#include "pc/host/start_up.h"

#include <ostream>

#include "pc/host/command_line.h"

namespace host {

namespace {

int usageError(std::ostream& err, const std::string& problem) {
    err << "vantrel: " << problem << '\n' << usageLine << '\n';
    return exitUsage;
}

// Where each disk's bytes lie; a disk that is no local file or device has none.
std::vector<DiskStorage> storageOf(const std::vector<std::unique_ptr<DiskMedium>>& disks) {
    std::vector<DiskStorage> storage;
    for (const std::unique_ptr<DiskMedium>& disk : disks) {
        int fd = disk->hostDescriptor();
        StorageMap map;
        if (fd >= 0) map = StorageResolver("/sys", loopStatusQuery(fd)).ofDescriptor(fd, 0, disk->bytes());
        storage.push_back(DiskStorage{disk->name(), map});
    }
    return storage;
}

// Refuses two disks that share bytes of one storage: what is written to one
// would change the other. True when none do; else false, having said which.
bool storageApart(const std::vector<DiskStorage>& storage, std::ostream& err) {
    for (size_t i = 0; i < storage.size(); ++i)
        for (size_t j = i + 1; j < storage.size(); ++j) {
            StorageRange shared;
            if (!overlaps(storage[i].map, storage[j].map, &shared)) continue;
            err << "vantrel: " << storage[i].name << " and " << storage[j].name
                << " lie on the same storage (" << describe(shared) << "); nothing was written\n";
            return false;
        }
    return true;
}

// Refuses standard input, output or error when it is, or lies on, a disk: the
// answers would be read from the disk, or the console written over it. True
// when none is; the line that says which is not written onto a disk.
bool consoleApart(const std::vector<DiskStorage>& storage, std::ostream& err) {
    const char* const names[] = {"standard input", "standard output", "standard error"};
    StorageResolver resolver;
    for (int fd = 0; fd <= 2; ++fd) {
        StorageMap console = resolver.ofDescriptor(fd, 0, ~uint64_t(0));
        for (size_t i = 0; i < storage.size(); ++i) {
            if (!overlaps(console, storage[i].map)) continue;
            if (fd != 2)
                err << "vantrel: " << names[fd] << " is the storage of drive " << i << " (" << storage[i].name
                    << "); nothing was written\n";
            return false;
        }
    }
    return true;
}

// One line per drive: which disk it is, its geometry and what CHS mode reaches
// of it; and for a drive laid out unlike drive 0, what CHS mode does to it.
void writeDriveLines(const HostOptions& options, const std::vector<std::unique_ptr<DiskMedium>>& disks,
                     std::ostream& err) {
    ChsGeometry first;
    for (size_t i = 0; i < disks.size(); ++i) {
        uint64_t sectors = disks[i]->sectors();
        ChsGeometry g = driveGeometry(options, i, sectors);
        if (i == 0) first = g;
        err << "drive " << i << ": " << disks[i]->description() << "; standard geometry " << g.cylinders << '/'
            << g.heads << '/' << unsigned(g.sectors) << ", CHS reaches " << chsReach(g, sectors) << " sectors\n";
        if (g.heads != first.heads || g.sectors != first.sectors)
            err << "drive " << i << ": its heads or sectors per track differ from drive 0's: in CHS mode its "
                << "sectors are placed by the source's cylinder/head/sector addresses, not by sector number, so it "
                << "will not hold a sector-for-sector copy; EBIOS mode or --geometry avoid it\n";
    }
}

}  // namespace

int setUpHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              std::unique_ptr<HostMachine>& machine) {
    HostOptions options;
    CommandAction action;
    std::string error;
    if (!parseCommandLine(args, options, action, error)) return usageError(err, error);
    if (action == CommandAction::help) {
        out << helpText();
        return 0;
    }
    if (action == CommandAction::version) {
        out << versionText;
        return 0;
    }

    MediumSettings settings;
    settings.timeLimitSeconds = options.nbdTimeoutSeconds;
    std::vector<std::unique_ptr<DiskMedium>> disks;
    for (size_t i = 0; i < options.disks.size(); ++i) {
        std::string reason;
        disks.push_back(openDiskMedium(options.disks[i], settings, reason));
        if (disks[i] == nullptr) {
            err << "vantrel: " << shownDiskName(options.disks[i]) << ": " << reason << '\n';
            return exitNoDisk;
        }
        for (size_t j = 0; j < i; ++j)
            if (disks[j]->sameAs(*disks[i]))
                return usageError(err, disks[j]->name() + " and " + disks[i]->name() + " are the same disk");
    }
    std::vector<DiskStorage> storage = storageOf(disks);
    if (!storageApart(storage, err) || !consoleApart(storage, err)) return exitUsage;
    writeDriveLines(options, disks, err);
    err.flush();
    machine.reset(new HostMachine(options, std::move(disks), std::move(storage)));
    return -1;
}

}  // namespace host
