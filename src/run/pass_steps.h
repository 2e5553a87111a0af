// The steps the copy pass and the verify pass share: the start, the block
// address, the block transfers, the source read, dropping a target, the
// advance and the end.
#pragma once

#include <stdint.h>

#include "disk/sector_transfer.h"
#include "run/copy_state.h"

// Takes startTicks and puts the pass at startBlock with the first block's
// length; false when the range is empty and the pass has nothing to transfer.
bool beginPass(CopyState& state, PassPosition& at);
// curCylinder, curHead, curSector of currentBlock in the run's geometry.
void setBlockAddress(const CopyState& state, PassPosition& at);
// The block at the pass's position read from drive into buffer, or written
// from it; a count mismatch of an extended transfer writes its warning.
TransferResult readBlock(const CopyState& state, const PassPosition& at, BiosDriveNumber drive, TransferBuffer buffer);
TransferResult writeBlock(const CopyState& state, const PassPosition& at, BiosDriveNumber drive, TransferBuffer buffer);
// The progress line and the read of the block from the source into
// readCacheBuffer; a failure ends the run.
void readSourceBlock(CopyState& state, const PassPosition& at);
// After a target's flags were cleared: its log record, one count down and, when
// no target is left, the sorry line and the shutdown.
void countOutTarget(CopyState& state, const PassPosition& at, const char* logHeading, const char* logDetail,
                    const char* sorryLine);
// The index of the first 16-bit word of the block in which buffer differs
// from readCacheBuffer, or the block's word count when none does.
uint32_t firstDifferenceFromSource(const CopyState& state, const PassPosition& at, TransferBuffer buffer);
uint32_t blockWords(const PassPosition& at);
// Moves to the next block; false after the last one.
bool advanceBlock(const CopyState& state, PassPosition& at);
// The pass's completion line and log summary: the errors wording when the pass
// dropped a target.
void completePass(CopyState& state, bool droppedTargets, const char* successLine, const char* errorsLine,
                  const char* timeLabel, const char* noErrorsSummary, const char* errorsSummary);
// The shutdown after a pass that stopped before the end of the range.
[[noreturn]] void endRunEarly(CopyState& state);
