// Texts of the BIOS fixed-disk status bytes, matched exactly, and the status
// as the error lines show it.
#include "disk/status_text.h"

namespace {

struct StatusText {
    uint8_t status;
    const char* text;
};

// Each status appears once, so the order of the rows does not affect the lookup. Values left out,
// such as 06h, get the fallback text.
const StatusText statusTexts[] = {
    {0x00, "No errors"},
    {0x01, "invalid command"},
    {0x02, "address mark not found"},
    {0x03, "attempt to write on write-protected disk"},
    {0x04, "sector not found"},
    {0x05, "reset failed"},
    {0x07, "drive parameter activity failed"},
    {0x08, "DMA overrun"},
    {0x09, "attempt to DMA across a 64K boundary"},
    {0x0A, "bad sector flag detected"},
    {0x0B, "bad cylinder found"},
    {0x0D, "invalid number sectors on format"},
    {0x0E, "invalid data address mark detected"},
    {0x0F, "DMA arbitration level out of range"},
    {0x10, "ECC data error"},
    {0x11, "ECC corrected data error"},
    {0x20, "controller failure"},
    {0x40, "seek failure"},
    {0x80, "time out"},
    {0xAA, "drive not ready"},
    {0xBB, "Undefined error"},
    {0xCC, "status error"},
    {0xFF, "sense operation failed"},
};

}  // namespace

// Scans the table from the top and returns a string literal, which stays valid for the whole run
// and must not be freed.
const char* diskStatusText(uint8_t status) {
    for (const StatusText& entry : statusTexts)
        if (entry.status == status) return entry.text;
    return "unknown error";
}

// The number is shown in decimal although the table lists hexadecimal: status 80h gives "128 (time
// out)".
Text& appendDiskStatus(Text& line, uint8_t status) {
    return line.appendUnsigned(status).append(" (").append(diskStatusText(status)).append(")");
}
