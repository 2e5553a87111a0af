// The survey of the source drive: the EBIOS check, the extended and standard
// drive parameters, the EBIOS choice and the geometry lines.
#include "run/survey.h"

#include "disk/status_text.h"
#include "disk/bios_disk.h"
#include "pc/runtime.h"
#include "run/copy_state.h"
#include "run/dialogue.h"
#include "support/number_text.h"
#include "support/console.h"

namespace {

void askSourceDrive() {
    askLine("Select SRC physical drive (0..3) [0]: ", "0");
    char c = state.inputLine.first();
    if (c < '0' || c > '3') {
        consoleWriteLine("ERROR: You specified wrong disk number!");
        rt::halt(1);
    }
    state.sourceDrive = uint8_t(firstFixedDisk + (c - '0'));
}

void checkEbiosPresence() {
    EbiosPresence found = biosCheckExtensions(state.sourceDrive);
    if (!found.present) return;
    state.ebiosApiBitmap = found.apiBitmap;
    state.ebiosMajorVersion = found.majorVersion;
    state.ebiosExtVersion = found.extVersion;
    if (found.apiBitmap & 1) state.useEbios = true;
}

const char* versionLine(uint8_t major) {
    switch (major) {
        case 0x01: return "** 1.x IBM/MS INT 13 Extensions";
        case 0x20: return "** 2.0 IBM/MS INT 13 Extensions / EDD-1.0";
        case 0x21: return "** 2.1 IBM/MS INT 13 Extensions / EDD-1.1";
        case 0x30: return "** EDD-3.0";
        default: return nullptr;
    }
}

void writeEbiosReport() {
    consoleWriteLine("INFO: EBIOS found.");
    consoleWriteLine(Text("EBIOS Major version=$").append(hexByte(state.ebiosMajorVersion)));
    if (const char* line = versionLine(state.ebiosMajorVersion)) consoleWriteLine(line);
    consoleWriteLine(Text("EBIOS Extension version=$").append(hexByte(state.ebiosExtVersion)));
    consoleWriteLine(Text("EBIOS API subset bitmap=$").append(hexWord(state.ebiosApiBitmap)));
    uint16_t bitmap = state.ebiosApiBitmap;
    if (bitmap & 1) consoleWriteLine("** extended disk access functions (AH=42h-44h,47h,48h)");
    if (bitmap & 2) consoleWriteLine("** removable drive controller functions (AH=45h,46h,48h,49h,INT 15/AH=52h)");
    if (bitmap & 4) {
        consoleWriteLine("** enhanced disk drive (EDD) functions (AH=48h,AH=4Eh)");
        consoleWriteLine("   extended drive parameter table is valid");
    }
}

[[noreturn]] void failWithStatus(const char* lead, DiskStatus status, uint8_t exitCode) {
    consoleWriteLine(Text(lead).appendUnsigned(status).append(" (").append(diskStatusText(status)).append(")"));
    rt::halt(exitCode);
}

void readExtendedParameters() {
    DiskStatus status = biosGetEddParameters(state.sourceDrive, state.eddParams);
    if (status != 0) failWithStatus("ERROR: EDP disk status = ", status, 7);
    consoleWriteLine(Text("EBIOS: returned EDP buffer size = $").append(hexWord(state.eddParams.bufferSize())).append(" bytes."));
}

void readStandardParameters() {
    DriveParameters answer = biosGetDriveParameters(state.sourceDrive);
    if (answer.answered) {
        state.driveCount = answer.driveCount;
        state.stdHeads = uint8_t(answer.highestHead + 1);
        state.stdSectorsPerTrack = answer.sectorsPerTrack;
        // The highest cylinder plus 2, not plus 1, capped at 1023.
        uint16_t cylinders = uint16_t(answer.highestCylinder + 2);
        state.stdCylinders = cylinders >= 1023 ? 1023 : cylinders;
    }
    if (answer.status != 0) failWithStatus("ERROR: disk status = ", answer.status, 5);
}

void chooseAddressing() {
    askYesNo("Use EBIOS instead standard BIOS(Y,N) [N]: ");
    state.useEbios = state.answer == 'Y';
    consoleWriteLine(state.useEbios ? "INFO: EBIOS enabled by manual way." : "INFO: EBIOS disabled by manual way.");
}

Text diskLead() { return Text("Disk ").appendUnsigned(sourceIndex()); }

void takeEbiosGeometry() {
    const EddParameters& edd = state.eddParams;
    state.eddCylinders = edd.cylinders();
    state.eddHeads = edd.heads();
    state.eddSectorsPerTrack = edd.sectorsPerTrack();
    state.eddBytesPerSector = edd.bytesPerSector();
    consoleWriteLine(diskLead()
                         .append(" geometry (EDP): cyls = ").appendSigned(state.eddCylinders)
                         .append(", hds = ").appendSigned(state.eddHeads)
                         .append(", secs = ").appendSigned(state.eddSectorsPerTrack)
                         .append(", blocksiz = ").appendUnsigned(state.eddBytesPerSector));
    if (state.eddBytesPerSector != 512) {
        consoleWriteLine("ERROR: disk block size is not equal standard (512 bytes).");
        rt::halt(8);
    }
}

void writeStandardGeometry() {
    consoleWriteLine(Text("Total disks per system: ").appendUnsigned(state.driveCount));
    consoleWriteLine(diskLead()
                         .append(" geometry (std): cyls = ").appendUnsigned(state.stdCylinders)
                         .append(", hds = ").appendUnsigned(state.stdHeads)
                         .append(", secs = ").appendUnsigned(state.stdSectorsPerTrack));
    int32_t total = int32_t(uint32_t(state.stdCylinders) * state.stdHeads * state.stdSectorsPerTrack);
    consoleWriteLine(diskLead().append(" geometry (std): total sectors = ").appendSigned(total));
}

}  // namespace

void surveySourceDrive() {
    askSourceDrive();
    checkEbiosPresence();
    if (state.useEbios) {
        writeEbiosReport();
        readExtendedParameters();
    } else {
        consoleWriteLine("INFO: EBIOS not found.");
    }
    readStandardParameters();
    chooseAddressing();
    if (state.useEbios) takeEbiosGeometry();
    writeStandardGeometry();
}
