// Descriptors 0, 1 and 2 of the host process: never left closed, so that no
// disk or log opened later can take the place of standard input or output.
#include "pc/host/standard_descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace host {

bool fillClosedStandardDescriptors(std::string& reason) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor is taken, and every one below fd is open.
        int opened = open("/dev/null", O_RDWR);
        if (opened < 0) {
            reason = std::string("/dev/null: ") + strerror(errno);
            return false;
        }
        if (opened != fd) {
            int moved = dup2(opened, fd);
            close(opened);
            if (moved != fd) {
                reason = std::string("descriptor ") + std::to_string(fd) + ": " + strerror(errno);
                return false;
            }
        }
    }
    return true;
}

}  // namespace host
