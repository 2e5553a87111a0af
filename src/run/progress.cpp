// The progress line and the log records, each built in a fixed text and
// written in one operation.
#include "run/progress.h"

#include "disk/status_text.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "run/copy_state.h"
#include "support/console.h"
#include "support/elapsed_clock.h"

namespace {

// Pieces 1 to 10 of the progress line: drive, cylinder, head, sector, block length.
Text positionPieces(uint8_t drive) {
    Text t("Drv: ");
    t.appendUnsigned(drive, 1).append("  Cyl: ").appendUnsigned(state.curCylinder, 5);
    t.append("  Hd: ").appendUnsigned(state.curHead, 3).append("  Sec: ").appendUnsigned(state.curSector, 2);
    t.append("  Blks: ").appendUnsigned(state.transferSectors, 3);
    return t;
}

void logLine(const Text& text) {
    rt::writeText(state.logFile, text.chars, text.length);
    rt::writeText(state.logFile, "\r\n", 2);
}

const char* leadInText(LeadIn leadIn) { return leadIn == LeadIn::alarm ? "\r\n\a\a\a" : "\r\n"; }

}  // namespace

void updateElapsedText() {
    int32_t ticks = int32_t(readTickCounter() - uint32_t(state.startTicks));
    // The BIOS count restarts at midnight: a pass that crossed it adds a day.
    if (ticks < 0) ticks += pc::ticksPerDay;
    state.elapsedTicks = ticks;
    ticksToHms(ticks, state.elapsedHours, state.elapsedMinutes, state.elapsedSeconds);
    state.elapsedText = formatHms(state.elapsedHours, state.elapsedMinutes, state.elapsedSeconds);
}

void printProgress(uint8_t drive, char letter) {
    state.opLetter = letter;
    Text line = positionPieces(drive);
    line.append("  Op: ").appendChar(letter).append("  ETim> ").append(state.elapsedText).appendChar('\r');
    consoleWrite(line);
}

void printDiskError(LeadIn leadIn, const char* prefix, DiskStatus status) {
    consoleWriteLine(Text(leadInText(leadIn)).append(prefix).appendUnsigned(status).append(" (")
                         .append(diskStatusText(status)).append(")"));
}

void printCountMismatch(uint8_t asked, uint8_t moved, const char* movedLabel) {
    consoleWrite("\r\n");
    consoleWriteLine(Text("WARN! Need sectors = ").appendUnsigned(asked).append(movedLabel).appendUnsigned(moved));
}

void printFatalTermination() { consoleWriteLine("\a\a\aFatal termination!"); }

void logDiskEvent(const char* heading, const char* detail) {
    if (!state.logOpen) return;
    Text headingLine(heading);
    if (detail != nullptr) headingLine.append(detail);
    logLine(headingLine);
    logLine(positionPieces(sourceIndex()));
}

void logPassSummary(const char* timeLabel, const char* closingLine) {
    if (!state.logOpen) return;
    updateElapsedText();
    logLine(Text(timeLabel).append(state.elapsedText));
    logLine(Text(closingLine));
}
