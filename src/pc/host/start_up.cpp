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
    for (size_t i = 0; i < disks.size(); ++i) err << "drive " << i << ": " << disks[i]->description() << '\n';
    err.flush();
    machine.reset(new HostMachine(options, std::move(disks)));
    return -1;
}

}  // namespace host
