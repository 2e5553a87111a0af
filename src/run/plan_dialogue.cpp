// The copy plan: the target prompts, the plan lines, the block size, the
// buffers, the translation check and verify options, the log and the second
// confirmation.
#include "run/plan_dialogue.h"

#include "pc/machine.h"
#include "pc/runtime.h"
#include "support/number_text.h"
#include "run/copy_state.h"
#include "run/dialogue.h"
#include "support/lba_to_chs.h"
#include "run/shutdown.h"
#include "support/console.h"
#include "support/memory_blocks.h"

namespace {

const uint16_t blockParagraphs = 4096;
const uint32_t zeroedBytes = 65535;  // the block's last byte stays as DOS handed it over

void askTargets() {
    state.goodTargetCount = 0;
    for (state.slotIndex = 0; state.slotIndex < 4; ++state.slotIndex) {
        state.candidateDrive = uint8_t(firstFixedDisk + state.slotIndex);
        if (state.candidateDrive == state.sourceDrive || state.slotIndex >= state.driveCount) continue;
        askLine(Text("Physical drive ").appendUnsigned(state.slotIndex).append(" is TARGET? (Y/N) [Y]: ").cstr(), "Y");
        if (upperFirst() == 'Y') {
            TargetSlot& slot = state.targets[state.slotIndex];
            slot.drive = state.candidateDrive;
            slot.active = true;
            ++state.goodTargetCount;
        }
    }
    if (state.goodTargetCount == 0) {
        consoleWriteLine("ERROR: you not specified target drives.");
        rt::halt(6);
    }
}

void writeDriveLines() {
    consoleWriteLine(Text("SOURCE drive: ").appendUnsigned(sourceIndex()));
    Text targets("TARGET drives: ");
    for (state.slotIndex = 0; state.slotIndex < 4; ++state.slotIndex) {
        if (state.targets[state.slotIndex].drive == noDrive) continue;
        targets.appendUnsigned(state.slotIndex);
        // The separator looks only at the drive count, so a list may end in ", ".
        if (int(state.slotIndex) < int(state.driveCount) - 1) targets.append(", ");
    }
    consoleWriteLine(targets);
}

void writeAddressLine(const char* lead, const ChsAddress& a) {
    consoleWriteLine(Text(lead).appendUnsigned(a.cylinder).appendChar(',').appendUnsigned(a.head).appendChar(',').appendUnsigned(a.sector));
}

void planRange() {
    state.startBlock = 0;
    state.currentBlock = state.startBlock;
    int32_t spt = state.stdSectorsPerTrack;
    int32_t heads = state.stdHeads;
    if (state.useEbios) {
        const EddParameters& edd = state.eddParams;
        state.endBlock = int64_t(edd.totalSectors()) - 1;
        quadFromLong(state.currentLba, 0);
        consoleWriteLine(Text("Disk ").appendUnsigned(sourceIndex()).append(" geometry (EDP): total sectors = ")
                             .appendSigned(int32_t(edd.totalSectorsLow())).appendChar(',')
                             .appendSigned(int32_t(edd.totalSectorsHigh())));
        spt = state.eddSectorsPerTrack;
        heads = state.eddHeads;
    } else {
        state.endBlock = int64_t(state.stdCylinders) * state.stdHeads * state.stdSectorsPerTrack - 1;
        consoleWriteLine(Text("(STD) Start block = ").appendSigned(state.startBlock).append(";  End block = ").appendSigned(state.endBlock));
    }
    ChsAddress start = lbaToChs(state.startBlock, spt, heads);
    state.startCylinder = start.cylinder;
    state.startHead = start.head;
    state.startSector = start.sector;
    writeAddressLine("Start (C,H,S): ", start);
    ChsAddress end = lbaToChs(state.endBlock, spt, heads);
    state.endCylinder = end.cylinder;
    state.endHead = end.head;
    state.endSector = end.sector;
    writeAddressLine("End (C,H,S): ", end);
}

void askBlockSize() {
    askLine("Enter # of sectors per transfer block (1..127) [126]: ", "126");
    int32_t value = textToNumber(state.inputLine, state.valError);
    state.blockSectors = uint8_t(value);
    if (state.valError != 0 || state.blockSectors < 1 || state.blockSectors > 127) {
        consoleWriteLine("ERROR: You specified wrong sectors count to transfer.");
        shutdownFrom(ShutdownStep::releaseCheckBuffer);
    }
}

// Announces, acquires and zeroes one 64 KB buffer; a refusal ends the run.
void acquireBuffer(TransferBuffer& buffer, const char* announce, const char* refused, uint8_t exitCode) {
    consoleWriteLine(announce);
    if (!dosAllocBlock(blockParagraphs, buffer)) {
        consoleWriteLine(refused);
        rt::halt(exitCode);
    }
    consoleWriteLine("Zeroes memory.");
    pc::machine().fillBlock(buffer.segment, zeroedBytes, 0);
}

void askTranslationCheck() {
    askYesNo("Enable EBIOS translation check (Y,N) [N]: ");
    if (state.answer == 'Y') state.translationCheck = true;
    if (state.translationCheck)
        acquireBuffer(state.stdCheckBuffer, "Allocate memory (64 KB) for STD BIOS read buffer.",
                      "ERROR: cannot allocate memory for STD BIOS read cache buffer!", 9);
}

void askVerification() {
    askYesNo("Enable verifying of disk after copying completion (Y,N) [N]: ");
    if (state.answer != 'Y') return;
    for (state.slotIndex = 0; state.slotIndex < 4; ++state.slotIndex) {
        TargetSlot& slot = state.targets[state.slotIndex];
        if (!slot.active) continue;
        slot.verify = true;
        acquireBuffer(slot.verifyBuffer, "Allocate memory (64 KB) for verifying buffer.",
                      "ERROR: cannot allocate memory for verifying buffer!", 3);
    }
}

__attribute__((noinline)) void openLog() {
    askLine("Enter logfile name (default=none): ", nullptr);
    if (state.inputLine.empty()) return;
    state.logOpen = true;
    rt::createText(state.logFile, state.inputLine.cstr(), state.logBuffer);
    rt::checkIo(__builtin_return_address(0));
}

}  // namespace

void planCopy() {
    askTargets();
    writeDriveLines();
    planRange();
    askBlockSize();
    acquireBuffer(state.readCacheBuffer, "Allocate memory (64 KB) for read cache buffer.",
                  "ERROR: cannot allocate memory for read cache buffer!", 2);
    if (state.useEbios) askTranslationCheck();
    askVerification();
    openLog();
    if (!confirmStart(EndOfInput::shutdownRun)) {
        writeTerminatedByUser();
        shutdownFrom(ShutdownStep::closeLog);
    }
}
