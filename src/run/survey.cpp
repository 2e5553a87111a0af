// The survey of the source drive: the EBIOS check, the extended and standard
// drive parameters, the EBIOS choice and the geometry lines.
#include "run/survey.h"

#include "disk/bios_disk.h"
#include "disk/status_text.h"
#include "pc/runtime.h"
#include "run/dialogue.h"
#include "support/console.h"
#include "support/number_text.h"

namespace {

// Asks for the source drive and collects what the plan needs to address it. The extensions are
// checked first, and their parameters are read only when the disk access functions are offered;
// the standard parameters are read in either case. The operator then chooses the addressing, and
// that choice decides whether the extended geometry is taken into the state. Failures halt
// directly with their own exit codes, since no log or transfer buffer exists at this stage.
BiosDriveNumber askSourceDrive(CopyState& state) {
    char c = askLine(state, "Select SRC physical drive (0..3) [0]: ", "0").first();
    // The four digits match the four target slots, so the source always has a slot index of its
    // own.
    if (c < '0' || c > '3') {
        consoleWriteLine("ERROR: You specified wrong disk number!");
        rt::halt(1);
    }
    return uint8_t(firstFixedDisk + (c - '0'));
}

// Null for a version not in the list; the report then leaves the line out and still shows the
// number in hex.
const char* versionLine(uint8_t major) {
    switch (major) {
        case 0x01: return "** 1.x IBM/MS INT 13 Extensions";
        case 0x20: return "** 2.0 IBM/MS INT 13 Extensions / EDD-1.0";
        case 0x21: return "** 2.1 IBM/MS INT 13 Extensions / EDD-1.1";
        case 0x30: return "** EDD-3.0";
        default: return nullptr;
    }
}

void writeEbiosReport(const EbiosPresence& ebios) {
    consoleWriteLine("INFO: EBIOS found.");
    consoleWriteLine(Text("EBIOS Major version=$").append(hexByte(ebios.majorVersion)));
    if (const char* line = versionLine(ebios.majorVersion)) consoleWriteLine(line);
    consoleWriteLine(Text("EBIOS Extension version=$").append(hexByte(ebios.extVersion)));
    consoleWriteLine(Text("EBIOS API subset bitmap=$").append(hexWord(ebios.apiBitmap)));
    uint16_t bitmap = ebios.apiBitmap;
    // The bits are tested independently: a bitmap of 5 brings up the lines for bits 0 and 2 but
    // not those for bit 1.
    if (bitmap & 1) consoleWriteLine("** extended disk access functions (AH=42h-44h,47h,48h)");
    if (bitmap & 2) consoleWriteLine("** removable drive controller functions (AH=45h,46h,48h,49h,INT 15/AH=52h)");
    if (bitmap & 4) {
        consoleWriteLine("** enhanced disk drive (EDD) functions (AH=48h,AH=4Eh)");
        consoleWriteLine("   extended drive parameter table is valid");
    }
}

// Exit code 7 stands for the extended parameter call, 5 for the standard one.
[[noreturn]] void failWithStatus(const char* lead, DiskStatus status, uint8_t exitCode) {
    Text line(lead);
    consoleWriteLine(appendDiskStatus(line, status));
    rt::halt(exitCode);
}

void readExtendedParameters(BiosDriveNumber drive, EddParameters& edd) {
    DiskStatus status = biosGetEddParameters(drive, edd);
    if (status != 0) failWithStatus("ERROR: EDP disk status = ", status, 7);
    consoleWriteLine(Text("EBIOS: returned EDP buffer size = $").append(hexWord(edd.bufferSize())).append(" bytes."));
}

// Takes over the values as soon as the call answered and looks at the status afterwards, so a
// failing status still ends the run.
void readStandardParameters(CopyState& state) {
    DriveParameters answer = biosGetDriveParameters(state.sourceDrive);
    if (answer.answered) {
        state.driveCount = answer.driveCount;
        // The BIOS reports the highest head counted from 0, so 254 means 255 heads.
        state.stdHeads = uint8_t(answer.highestHead + 1);
        state.stdSectorsPerTrack = answer.sectorsPerTrack;
        // The highest cylinder plus 2, not plus 1, capped at 1023.
        uint16_t cylinders = uint16_t(answer.highestCylinder + 2);
        state.stdCylinders = cylinders >= 1023 ? 1023 : cylinders;
    }
    if (answer.status != 0) failWithStatus("ERROR: disk status = ", answer.status, 5);
}

// Asked whether or not extensions were found; the answer alone sets the addressing.
bool chooseEbios(CopyState& state) {
    bool useEbios = askYesNo(state, "Use EBIOS instead standard BIOS(Y,N) [N]: ");
    consoleWriteLine(useEbios ? "INFO: EBIOS enabled by manual way." : "INFO: EBIOS disabled by manual way.");
    return useEbios;
}

Text diskLead(const CopyState& state) { return Text("Disk ").appendUnsigned(state.sourceIndex()); }

void takeEbiosGeometry(CopyState& state, const EddParameters& edd) {
    state.eddHeads = edd.heads();
    state.eddSectorsPerTrack = edd.sectorsPerTrack();
    state.eddTotalSectors = edd.totalSectors();
    uint16_t eddBytesPerSector = edd.bytesPerSector();
    // Shown before the size test, so that the operator sees the block size that leads to a
    // refusal.
    consoleWriteLine(diskLead(state)
                         .append(" geometry (EDP): cyls = ").appendSigned(edd.cylinders())
                         .append(", hds = ").appendSigned(state.eddHeads)
                         .append(", secs = ").appendSigned(state.eddSectorsPerTrack)
                         .append(", blocksiz = ").appendUnsigned(eddBytesPerSector));
    // A zeroed parameter block fails here as well, before planRange could divide by its 0 heads
    // and 0 sectors.
    if (eddBytesPerSector != 512) {
        consoleWriteLine("ERROR: disk block size is not equal standard (512 bytes).");
        rt::halt(8);
    }
}

void writeStandardGeometry(const CopyState& state) {
    consoleWriteLine(Text("Total disks per system: ").appendUnsigned(state.driveCount));
    consoleWriteLine(diskLead(state)
                         .append(" geometry (std): cyls = ").appendUnsigned(state.stdCylinders)
                         .append(", hds = ").appendUnsigned(state.stdHeads)
                         .append(", secs = ").appendUnsigned(state.stdSectorsPerTrack));
    // Multiplied as unsigned 32-bit numbers: 1023 cylinders, 255 heads and 63 sectors give
    // 16,434,495.
    int32_t total = int32_t(uint32_t(state.stdCylinders) * state.stdHeads * state.stdSectorsPerTrack);
    consoleWriteLine(diskLead(state).append(" geometry (std): total sectors = ").appendSigned(total));
}

}  // namespace

void surveySourceDrive(CopyState& state) {
    state.sourceDrive = askSourceDrive(state);
    EbiosPresence ebios = biosCheckExtensions(state.sourceDrive);
    // Extensions without the extended disk access functions (bit 0) are no use.
    bool ebiosFound = ebios.present && (ebios.apiBitmap & 1) != 0;
    // All zero unless the extended parameters are read: choosing EBIOS where
    // none was found shows a geometry of zeros and ends the run.
    EddParameters edd = {};
    if (ebiosFound) {
        writeEbiosReport(ebios);
        readExtendedParameters(state.sourceDrive, edd);
    } else {
        consoleWriteLine("INFO: EBIOS not found.");
    }
    // Needed even when EBIOS will be used: the drive count limits which targets the plan offers.
    readStandardParameters(state);
    state.useEbios = chooseEbios(state);
    // Must follow the choice, because it halts on a block size other than 512 and that must not
    // stop a run through the standard BIOS.
    if (state.useEbios) takeEbiosGeometry(state, edd);
    writeStandardGeometry(state);
}
