// hexByte and hexWord over the state's digit table.
#include "run/hex_text.h"

#include "run/copy_state.h"

Text hexByte(uint8_t value) {
    Text text;
    text.appendChar(state.hexDigits[value >> 4]);
    text.appendChar(state.hexDigits[value & 0xF]);
    return text;
}

Text hexWord(uint16_t value) {
    Text text = hexByte(uint8_t(value >> 8));
    return text.append(hexByte(uint8_t(value)));
}
