// The runtime error texts; every index without a text of its own has "Unknown".
#pragma once

extern const char* const errorTexts[256];
