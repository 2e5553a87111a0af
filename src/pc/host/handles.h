// Console and file handles of the stand-in PC, host errors mapped to DOS codes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace host {

// What a handle operation was doing when the host refused it.
enum class HandleOp : uint8_t { read, write, create, close };

// The runtime's error code for errno value error met during op; never 0.
uint16_t dosErrorCode(int error, HandleOp op);

// Reads up to capacity bytes of fd; the count read, 0 at the end or on an error.
uint16_t readHandle(int fd, char* buffer, uint16_t capacity);
// Writes all of data to fd; 0 or the error code.
uint16_t writeHandle(int fd, const char* data, size_t length);
// Closes handle; 0 or the error code.
uint16_t closeHandle(uint16_t handle);

// Writes line and a line feed on standard error (the stand-in's own messages).
void writeErrorLine(const std::string& line);

// DOS direct console output: standard output while it takes characters, then
// standard error for the rest of the process, so a last report is never lost.
class DirectConsole {
public:
    void put(char c);

private:
    int fd = 1;
};

}  // namespace host
