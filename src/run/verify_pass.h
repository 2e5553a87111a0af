// The verify pass: the range read again from the source and every target still
// verified, block by block, and compared.
#pragma once

[[noreturn]] void runVerifyPass();
