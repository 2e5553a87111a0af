// The host edition's entry: sets up the stand-in PC and runs the program on it.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/standard_descriptors.h"
#include "pc/host/standard_output.h"
#include "pc/host/start_up.h"
#include "pc/machine.h"
#include "run/program.h"

namespace {

// The machine the program runs on, once it runs.
host::HostMachine* volatile running = nullptr;

// Ctrl-C ends the program at once with 255, as Ctrl-Break does on DOS. What was
// written so far sits in the kernel's cache and reaches the disks all the same;
// the progress lines gathered for a file and the bytes a disk holds back are
// handed to the kernel first.
void onInterrupt(int) {
    if (running != nullptr) running->writeOutFromSignal();
    else host::standardOutput().flushFromSignal();
    _exit(255);
}

void installSignals() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    struct sigaction interrupt = {};
    interrupt.sa_handler = onInterrupt;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    installSignals();
    // Before any disk is opened: a disk must never become standard input.
    std::string reason;
    if (!host::fillClosedStandardDescriptors(reason)) {
        std::cerr << "vantrel: a standard descriptor is closed and cannot be filled: " << reason << '\n';
        return host::exitNoDisk;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    std::unique_ptr<host::HostMachine> machine;
    int status = host::setUpHost(args, std::cout, std::cerr, machine);
    if (status >= 0) return status;
    pc::useMachine(*machine);
    running = machine.get();
    runVantrel();
}
