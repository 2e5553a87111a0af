// The host edition's start: from the command line to a stand-in PC ready to run.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/host_machine.h"

namespace host {

const int exitUsage = 64;   // the command line is wrong
const int exitNoDisk = 66;  // a DISK cannot be opened

// Parses the arguments after the program name, opens the disks and makes the
// machine, writing the drive lines on err. Returns -1 with machine set when the
// program is to run, else the status to end with at once (0 after --help or
// --version, exitUsage, exitNoDisk), having said why on out or err.
int setUpHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              std::unique_ptr<HostMachine>& machine);

}  // namespace host
