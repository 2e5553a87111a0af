// The progress line and the log records, each built in a fixed text and
// written in one operation.
#include "run/progress.h"

#include "disk/status_text.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "support/console.h"
#include "support/elapsed_clock.h"

namespace {

// Pieces 1 to 10 of the progress line: drive, cylinder, head, sector, block length.
Text positionPieces(uint8_t drive, const PassPosition& at) {
    Text t("Drv: ");
    t.appendUnsigned(drive, 1).append("  Cyl: ").appendUnsigned(at.curCylinder, 5);
    t.append("  Hd: ").appendUnsigned(at.curHead, 3).append("  Sec: ").appendUnsigned(at.curSector, 2);
    t.append("  Blks: ").appendUnsigned(at.transferSectors, 3);
    return t;
}

// The time since startTicks as hh:mm:ss, from one read of the tick count.
Text elapsedText(int32_t startTicks) {
    int32_t elapsedTicks = int32_t(readTickCounter() - uint32_t(startTicks));
    // The BIOS count restarts at midnight: a pass that crossed it adds a day.
    if (elapsedTicks < 0) elapsedTicks += pc::ticksPerDay;
    uint8_t hours, minutes, seconds;
    ticksToHms(elapsedTicks, hours, minutes, seconds);
    return formatHms(hours, minutes, seconds);
}

void logLine(rt::TextFile& logFile, const Text& text) {
    rt::writeText(logFile, text.chars, text.length);
    rt::writeText(logFile, "\r\n", 2);
}

const char* leadInText(LeadIn leadIn) { return leadIn == LeadIn::alarm ? "\r\n\a\a\a" : "\r\n"; }

}  // namespace

void printProgress(uint8_t drive, char letter, const PassPosition& at, int32_t startTicks) {
    Text line = positionPieces(drive, at);
    line.append("  Op: ").appendChar(letter).append("  ETim> ").append(elapsedText(startTicks)).appendChar('\r');
    consoleWrite(line);
}

void printDiskError(LeadIn leadIn, const char* prefix, DiskStatus status) {
    Text line(leadInText(leadIn));
    consoleWriteLine(appendDiskStatus(line.append(prefix), status));
}

void printCountMismatch(uint8_t asked, uint8_t moved, const char* movedLabel) {
    consoleWrite("\r\n");
    consoleWriteLine(Text("WARN! Need sectors = ").appendUnsigned(asked).append(movedLabel).appendUnsigned(moved));
}

void printFatalTermination() { consoleWriteLine("\a\a\aFatal termination!"); }

void logDiskEvent(CopyState& state, const PassPosition& at, const char* heading, const char* detail) {
    if (!state.logOpen) return;
    Text headingLine(heading);
    if (detail != nullptr) headingLine.append(detail);
    logLine(state.logFile, headingLine);
    logLine(state.logFile, positionPieces(state.sourceIndex(), at));
}

void logPassSummary(CopyState& state, const char* timeLabel, const char* closingLine) {
    if (!state.logOpen) return;
    logLine(state.logFile, Text(timeLabel).append(elapsedText(state.startTicks)));
    logLine(state.logFile, Text(closingLine));
}
