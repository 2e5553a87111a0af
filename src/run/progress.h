// The report formats of the passes: the progress line, disk error lines, the
// fatal termination line, log error records and pass summaries.
#pragma once

#include <stdint.h>

#include "disk/bios_disk.h"

enum class LeadIn { lineBreak, alarm };

// Brings elapsedText up to date from the tick count and startTicks.
void updateElapsedText();
// The progress line before a transfer, ending in a bare carriage return.
void printProgress(uint8_t drive, char letter);
// The lead-in, the prefix, the status in decimal and its text, a line end.
void printDiskError(LeadIn leadIn, const char* prefix, DiskStatus status);
// The warning for an extended transfer whose packet came back with another
// count than asked, on a line of its own below the progress line.
void printCountMismatch(uint8_t asked, uint8_t moved, const char* movedLabel);
void printFatalTermination();
// Only with the log open: the heading line and the position line.
void logDiskEvent(const char* heading, const char* detail = nullptr);
// Only with the log open: the time label with the elapsed time, then the closing line.
void logPassSummary(const char* timeLabel, const char* closingLine);
