// vantrel started as a child process with pipes for its console, for the tests
// that act while it runs: Ctrl-C, a console that stops being read.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "run_vantrel.h"

struct Spawned {
    pid_t pid;
    int stdinWrite;
    int stdoutRead;
};

// Starts vantrel in folder with pipes for its console; stderr goes to err.txt.
// A pipeBytes other than 0 makes the console pipe that small, so that vantrel
// waits on its console as soon as the test stops reading it.
Spawned spawnVantrel(const std::string& folder, const std::vector<std::string>& args, int pipeBytes = 0);
// Reads the console until it ends with text, or to its end.
std::string readUntil(int fd, const std::string& text);
// Waits for the child: its exit code, or 128 + the signal that ended it.
int waitExit(pid_t pid);
// An image of disk written at path.
void writeImage(const std::string& path, const Disk& disk);
