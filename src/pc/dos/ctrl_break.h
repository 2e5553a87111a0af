// Ctrl-C and Ctrl-Break: DOS calls INT 23h, and the program ends with code 255.
#pragma once

namespace dos {

// Points INT 23h at the program's handler (DOS function 25h); DOS puts the old
// vector back when the process ends.
void installCtrlBreakHandler();

}  // namespace dos
