// What the compiler calls on its own, compiled for the 16-bit segment: 64-bit
// division and remainder (apart and together), the memory block routines and
// the pure virtual trap.
#include <stddef.h>
#include <stdint.h>

#include "pc/runtime.h"

namespace {

const uint16_t divisionByZero = 200;
const uint16_t abstractMethodCall = 211;

// n / d with the remainder; d is not 0.
uint64_t divideUnsigned(uint64_t n, uint64_t d, uint64_t& remainder) {
    if ((d >> 32) == 0) {
        // Two 64-by-32 divisions: the high word first, then its remainder with
        // the low word; that remainder is below d, so the second cannot overflow.
        uint32_t divisor = uint32_t(d);
        uint32_t high = uint32_t(n >> 32);
        uint32_t quotientHigh = high / divisor;
        uint32_t rest = high % divisor;
        uint32_t quotientLow;
        asm("divl %[divisor]"
            : "=a"(quotientLow), "=d"(rest)
            : "a"(uint32_t(n)), "d"(rest), [divisor] "rm"(divisor));
        remainder = rest;
        return (uint64_t(quotientHigh) << 32) | quotientLow;
    }
    uint64_t quotient = 0;
    uint64_t rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = (rest << 1) | ((n >> bit) & 1);
        if (rest >= d) {
            rest -= d;
            quotient |= uint64_t(1) << bit;
        }
    }
    remainder = rest;
    return quotient;
}

[[noreturn]] void divisionFault(const void* at) { rt::runError(divisionByZero, at); }

uint64_t magnitude(int64_t v) { return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v); }

}  // namespace

extern "C" {

uint64_t __udivdi3(uint64_t n, uint64_t d) {
    if (d == 0) divisionFault(__builtin_return_address(0));
    uint64_t remainder;
    return divideUnsigned(n, d, remainder);
}

uint64_t __umoddi3(uint64_t n, uint64_t d) {
    if (d == 0) divisionFault(__builtin_return_address(0));
    uint64_t remainder;
    divideUnsigned(n, d, remainder);
    return remainder;
}

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* remainder) {
    if (d == 0) divisionFault(__builtin_return_address(0));
    uint64_t rest;
    uint64_t quotient = divideUnsigned(n, d, rest);
    if (remainder != nullptr) *remainder = rest;
    return quotient;
}

}  // extern "C"

namespace {

// Truncating division: the quotient's sign from both operands, the remainder's
// from the dividend.
int64_t divideSigned(int64_t n, int64_t d, int64_t& remainder) {
    uint64_t rest;
    uint64_t q = divideUnsigned(magnitude(n), magnitude(d), rest);
    remainder = n < 0 ? int64_t(uint64_t(0) - rest) : int64_t(rest);
    return (n < 0) != (d < 0) ? int64_t(uint64_t(0) - q) : int64_t(q);
}

}  // namespace

extern "C" {

int64_t __divdi3(int64_t n, int64_t d) {
    if (d == 0) divisionFault(__builtin_return_address(0));
    int64_t remainder;
    return divideSigned(n, d, remainder);
}

int64_t __moddi3(int64_t n, int64_t d) {
    if (d == 0) divisionFault(__builtin_return_address(0));
    int64_t remainder;
    divideSigned(n, d, remainder);
    return remainder;
}

int64_t __divmoddi4(int64_t n, int64_t d, int64_t* remainder) {
    if (d == 0) divisionFault(__builtin_return_address(0));
    int64_t rest;
    int64_t quotient = divideSigned(n, d, rest);
    if (remainder != nullptr) *remainder = rest;
    return quotient;
}

void* memset(void* destination, int value, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    while (count-- != 0) *d++ = uint8_t(value);
    return destination;
}

void* memcpy(void* destination, const void* source, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    while (count-- != 0) *d++ = *s++;
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    if (d < s) {
        while (count-- != 0) *d++ = *s++;
    } else {
        while (count-- != 0) d[count] = s[count];
    }
    return destination;
}

int memcmp(const void* a, const void* b, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(a);
    const uint8_t* q = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < count; ++i)
        if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
    return 0;
}

void __cxa_pure_virtual() { rt::runError(abstractMethodCall, __builtin_return_address(0)); }

}  // extern "C"
