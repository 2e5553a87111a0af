// Descriptors 0, 1 and 2 of the host process: never left closed, so that no
// disk or log opened later can take the place of standard input or output.
#pragma once

#include <string>

namespace host {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed: closed
// standard input then reads as the end of input, closed output goes nowhere.
// False with the host's reason when one of them stays closed.
bool fillClosedStandardDescriptors(std::string& reason);

}  // namespace host
