// The report formats of the passes: the progress line, disk error lines, the
// count mismatch warning, the fatal termination line, log error records and
// pass summaries.
#pragma once

#include <stdint.h>

#include "disk/bios_disk.h"
#include "run/copy_state.h"

enum class LeadIn { lineBreak, alarm };

// The progress line before a transfer, with the time since startTicks (one
// read of the tick count), ending in a bare carriage return.
void printProgress(uint8_t drive, char letter, const PassPosition& at, int32_t startTicks);
// The lead-in, the prefix, the status in decimal and its text, a line end.
void printDiskError(LeadIn leadIn, const char* prefix, DiskStatus status);
// The warning for an extended transfer whose packet came back with another
// count than asked, on a line of its own below the progress line.
void printCountMismatch(uint8_t asked, uint8_t moved, const char* movedLabel);
void printFatalTermination();
// Only with the log open: the heading line (and its detail) and the position line.
void logDiskEvent(CopyState& state, const PassPosition& at, const char* heading, const char* detail = nullptr);
// Only with the log open: the time label with the pass's elapsed time, then the closing line.
void logPassSummary(CopyState& state, const char* timeLabel, const char* closingLine);
