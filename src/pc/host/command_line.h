// The host edition's command line: the disks and the make-up of the stand-in PC.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/host/faults.h"
#include "pc/host/geometry.h"

namespace host {

const unsigned maxDisks = 4;

// The heads and sectors per track that function 48h reports.
struct EddShape {
    uint32_t heads;
    uint32_t sectors;
};

// The stand-in PC as the command line sets it up.
struct HostOptions {
    std::vector<std::string> disks;                 // 1..4 paths, drive 0 first
    std::optional<ChsGeometry> geometry[maxDisks];  // --geometry, else the standard one
    std::optional<uint16_t> sectorSize[maxDisks];   // --sector-size, else the disk's own
    std::optional<EddShape> eddGeometry[maxDisks];  // --edd-geometry, else 16 heads of 63 sectors
    bool extensions = true;                         // false with --no-ebios
    uint8_t ebiosVersion = 0x21;
    uint16_t ebiosApiBitmap = 0x0001;
    uint8_t eddResultSize = 0;  // bytes function 48h fills, 0: as the version has it
    std::vector<Fault> faults;
    uint32_t nbdTimeoutSeconds = 30;  // --nbd-timeout
    uint32_t memoryBlocks = 8;
    bool refuseFree = false;
    bool clockScripted = false;
    uint32_t clockStart = 0;  // < ticksPerDay
    uint32_t clockStep = 0;   // < ticksPerDay
};

enum class CommandAction : uint8_t { run, help, version };

// Parses the arguments after the program name. True with the action (and for
// run the options); false with the problem in error, without the "vantrel: " lead.
bool parseCommandLine(const std::vector<std::string>& args, HostOptions& options, CommandAction& action,
                      std::string& error);

extern const char usageLine[];
// The --version text: the name and version, then the features of this build.
extern const char versionText[];
// The --help text: the usage line and one line per option.
const char* helpText();

}  // namespace host
