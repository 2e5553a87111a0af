// The steps the copy pass and the verify pass share: the start, the block
// address, the source read, dropping a target, the advance and the end test.
#pragma once

#include <stdint.h>

#include "disk/sector_transfer.h"
#include "run/copy_state.h"

// Zeroes the elapsed time, takes the first block's length and startTicks; false
// when the range is empty and the pass has nothing to transfer.
bool beginPass();
// curCylinder, curHead, curSector of currentBlock in the run's addressing.
void setBlockAddress();
// The current block read from drive into buffer, or written from it, at the
// pass's position; a count mismatch of an extended transfer writes its warning.
TransferResult readBlock(BiosDriveNumber drive, TransferBuffer buffer);
TransferResult writeBlock(BiosDriveNumber drive, TransferBuffer buffer);
// The progress line and the read of the current block from the source into
// readCacheBuffer; a failure ends the run.
void readSourceBlock();
// After a target's flags were cleared: its log record, one count down and, when
// no target is left, the sorry line and the shutdown.
void countOutTarget(const char* logHeading, const char* logDetail, const char* sorryLine);
// The index of the first 16-bit word of the current block in which buffer
// differs from readCacheBuffer, or the block's word count when none does.
uint32_t firstDifferenceFromSource(TransferBuffer buffer);
uint32_t blockWords();
// Moves to the next block; false after the last one.
bool advanceBlock();
// The pass's completion line and log summary: the errors wording when the pass
// dropped a target.
void completePass(bool droppedTargets, const char* successLine, const char* errorsLine, const char* timeLabel,
                  const char* noErrorsSummary, const char* errorsSummary);
// The shutdown after a pass that stopped before the end of the range.
[[noreturn]] void endRunEarly();
