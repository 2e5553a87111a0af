// Console and file handles of the stand-in PC, host errors mapped to DOS codes.
#include "pc/host/handles.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "pc/host/standard_output.h"

namespace host {

namespace {

// Which operations a row of the error table applies to.
enum class Applies : uint8_t { any, reading, writing, creating };

bool applies(Applies a, HandleOp op) {
    switch (a) {
    case Applies::any: return true;
    case Applies::reading: return op == HandleOp::read;
    case Applies::writing: return op != HandleOp::read;
    case Applies::creating: return op == HandleOp::create;
    }
    return false;
}

struct ErrorRow {
    int error;
    Applies when;
    uint16_t code;
};

// First matching row wins. Creating a file in a folder that does not exist
// fails with ENOENT, which DOS calls "Path not found".
const ErrorRow errorTable[] = {
    {ENOENT, Applies::creating, 3},   {ENOENT, Applies::any, 2},    {ENOTDIR, Applies::any, 3},
    {EMFILE, Applies::any, 4},        {ENFILE, Applies::any, 4},    {EACCES, Applies::any, 5},
    {EPERM, Applies::any, 5},         {EROFS, Applies::any, 5},     {EISDIR, Applies::any, 5},
    {EBADF, Applies::any, 6},         {ENOSPC, Applies::any, 101},  {EPIPE, Applies::any, 109},
    {EIO, Applies::writing, 29},
};

const uint16_t otherReadError = 100;   // Disk read error
const uint16_t otherWriteError = 101;  // Disk write error

}  // namespace

uint16_t dosErrorCode(int error, HandleOp op) {
    for (const ErrorRow& row : errorTable)
        if (row.error == error && applies(row.when, op)) return row.code;
    return op == HandleOp::read ? otherReadError : otherWriteError;
}

uint16_t readHandle(int fd, char* buffer, uint16_t capacity) {
    for (;;) {
        ssize_t n = read(fd, buffer, capacity);
        if (n >= 0) return uint16_t(n);
        if (errno != EINTR) return 0;
    }
}

uint16_t writeHandle(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return dosErrorCode(errno, HandleOp::write);
        }
        data += n;
        length -= size_t(n);
    }
    return 0;
}

uint16_t closeHandle(uint16_t handle) {
    // After EINTR Linux has closed the descriptor all the same.
    if (close(handle) < 0 && errno != EINTR) return dosErrorCode(errno, HandleOp::close);
    return 0;
}

void writeErrorLine(const std::string& line) {
    standardOutput().flush();  // what went to the console before comes first
    std::string whole = line + "\n";
    writeHandle(2, whole.data(), whole.size());
}

void DirectConsole::put(char c) {
    standardOutput().flush();
    if (fd == 1 && writeHandle(1, &c, 1) == 0) return;
    fd = 2;
    writeHandle(2, &c, 1);
}

}  // namespace host
