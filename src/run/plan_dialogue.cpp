// The copy plan: the target prompts, the plan lines, the block size, the
// buffers, the translation check and verify options, the log and the second
// confirmation.
#include "run/plan_dialogue.h"

#include "pc/machine.h"
#include "pc/runtime.h"
#include "run/dialogue.h"
#include "run/shutdown.h"
#include "support/console.h"
#include "support/lba_to_chs.h"
#include "support/memory_blocks.h"
#include "support/number_text.h"

namespace {

// Turns the operator's answers into the plan fields of the shared state, working from the drive
// count and geometry that the survey left there. Target slots are filled first, then the block
// range, the block size and the buffers, followed by the options and the log. Answers that rule
// out a copy end the process inside the helper that asked, so planCopy carries on only with usable
// values. The passes and the shutdown later read the same fields to learn which targets, buffers
// and log exist.
const uint16_t blockParagraphs = 4096;
// A DOS paragraph is 16 bytes, so 4096 of them make 65,536 bytes, while this count covers offsets
// 0 to 65534.
const uint32_t zeroedBytes = 65535;  // the block's last byte stays as DOS handed it over

// Slot index and drive number stay tied together: slot n stands for firstFixedDisk + n. With three
// drives and drive 0 as the source, slots 1 and 2 are asked about and slot 3 is passed over. A
// slot that is passed over or declined keeps the noDrive that resetTargets put there, and
// writeDriveLines relies on that.
void askTargets(CopyState& state) {
    state.goodTargetCount = 0;
    for (uint8_t slotIndex = 0; slotIndex < 4; ++slotIndex) {
        BiosDriveNumber candidateDrive = uint8_t(firstFixedDisk + slotIndex);
        if (candidateDrive == state.sourceDrive || slotIndex >= state.driveCount) continue;
        Text prompt = Text("Physical drive ").appendUnsigned(slotIndex).append(" is TARGET? (Y/N) [Y]: ");
        if (upperFirst(askLine(state, prompt.cstr(), "Y")) != 'Y') continue;
        TargetSlot& slot = state.targets[slotIndex];
        slot.drive = candidateDrive;
        slot.active = true;
        // Counts the active slots; the passes count it down again as targets drop out.
        ++state.goodTargetCount;
    }
    if (state.goodTargetCount == 0) {
        consoleWriteLine("ERROR: you not specified target drives.");
        rt::halt(6);
    }
}

void writeDriveLines(const CopyState& state) {
    consoleWriteLine(Text("SOURCE drive: ").appendUnsigned(state.sourceIndex()));
    Text targets("TARGET drives: ");
    for (uint8_t slotIndex = 0; slotIndex < 4; ++slotIndex) {
        if (state.targets[slotIndex].drive == noDrive) continue;
        targets.appendUnsigned(slotIndex);
        // The separator looks only at the drive count, so a list may end in ", ".
        if (int(slotIndex) < int(state.driveCount) - 1) targets.append(", ");
    }
    consoleWriteLine(targets);
}

void writeAddressLine(const char* lead, const ChsAddress& a) {
    consoleWriteLine(Text(lead).appendUnsigned(a.cylinder).appendChar(',').appendUnsigned(a.head).appendChar(',').appendUnsigned(a.sector));
}

// Sets the inclusive block range and shows both ends as addresses. Needs useEbios and the geometry
// fields from the survey.
void planRange(CopyState& state) {
    state.startBlock = 0;
    int32_t spt = state.stdSectorsPerTrack;
    int32_t heads = state.stdHeads;
    if (state.useEbios) {
        // Blocks count from 0, so the last one is the total less 1.
        state.endBlock = int64_t(state.eddTotalSectors) - 1;
        // The 64-bit total is shown as two signed 32-bit halves, low half first: 5,000,000,000
        // sectors appear as 705032704,1.
        consoleWriteLine(Text("Disk ").appendUnsigned(state.sourceIndex()).append(" geometry (EDP): total sectors = ")
                             .appendSigned(int32_t(uint32_t(state.eddTotalSectors))).appendChar(',')
                             .appendSigned(int32_t(uint32_t(state.eddTotalSectors >> 32))));
        spt = state.eddSectorsPerTrack;
        heads = state.eddHeads;
    } else {
        // Widening the first factor makes the whole product 64-bit. With 1023 cylinders, 255 heads
        // and 63 sectors the last block is 16,434,494, shown below as 1022,254,63.
        state.endBlock = int64_t(state.stdCylinders) * state.stdHeads * state.stdSectorsPerTrack - 1;
        consoleWriteLine(Text("(STD) Start block = ").appendSigned(state.startBlock).append(";  End block = ").appendSigned(state.endBlock));
    }
    writeAddressLine("Start (C,H,S): ", lbaToChs(state.startBlock, spt, heads));
    writeAddressLine("End (C,H,S): ", lbaToChs(state.endBlock, spt, heads));
}

void askBlockSize(CopyState& state) {
    Text answer = askLine(state, "Enter # of sectors per transfer block (1..127) [126]: ", "126");
    int16_t valError = 0;
    state.blockSectors = uint8_t(textToNumber(answer, valError));
    // At the upper limit, 127 sectors of 512 bytes take 65,024 bytes, which still fits one 64 KB
    // buffer.
    if (valError != 0 || state.blockSectors < 1 || state.blockSectors > 127) {
        consoleWriteLine("ERROR: You specified wrong sectors count to transfer.");
        // No transfer buffer has been acquired yet and the log is not open, so the shutdown starts
        // at its later step.
        shutdownFrom(state, ShutdownStep::releaseCheckBuffer);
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

void askTranslationCheck(CopyState& state) {
    state.translationCheck = askYesNo(state, "Enable EBIOS translation check (Y,N) [N]: ");
    // The shutdown releases this buffer on the strength of translationCheck, so the flag and the
    // buffer must go together.
    if (state.translationCheck)
        acquireBuffer(state.stdCheckBuffer, "Allocate memory (64 KB) for STD BIOS read buffer.",
                      "ERROR: cannot allocate memory for STD BIOS read cache buffer!", 9);
}

// Marks the active targets for verifying and gives each its own buffer, at most three since the
// source is never a target.
void askVerification(CopyState& state) {
    state.verifyAfterCopy = askYesNo(state, "Enable verifying of disk after copying completion (Y,N) [N]: ");
    if (!state.verifyAfterCopy) return;
    for (TargetSlot& slot : state.targets) {
        if (!slot.active) continue;
        slot.verify = true;
        acquireBuffer(slot.verifyBuffer, "Allocate memory (64 KB) for verifying buffer.",
                      "ERROR: cannot allocate memory for verifying buffer!", 3);
    }
}

// Kept out of line so that the return address handed to the output check lies in this function's
// caller. Without a name logOpen is not set, and the log functions then write nothing.
__attribute__((noinline)) void openLog(CopyState& state) {
    Text name = askLine(state, "Enter logfile name (default=none): ", nullptr);
    if (name.empty()) return;
    state.logOpen = true;
    rt::createText(state.logFile, name.cstr(), state.logBuffer);
    rt::checkIo(__builtin_return_address(0));
}

}  // namespace

void planCopy(CopyState& state) {
    askTargets(state);
    writeDriveLines(state);
    planRange(state);
    askBlockSize(state);
    acquireBuffer(state.readCacheBuffer, "Allocate memory (64 KB) for read cache buffer.",
                  "ERROR: cannot allocate memory for read cache buffer!", 2);
    // The check sets EBIOS reads against standard BIOS reads, so it is offered only when EBIOS was
    // chosen.
    if (state.useEbios) askTranslationCheck(state);
    askVerification(state);
    openLog(state);
    if (!confirmStart(state, EndOfInput::shutdownRun)) {
        writeTerminatedByUser();
        // By now the log and all the buffers may exist, so a refusal goes through the whole
        // shutdown sequence.
        shutdownFrom(state, ShutdownStep::closeLog);
    }
}
