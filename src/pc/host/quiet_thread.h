// Threads of the stand-in's disks, which never take a signal.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace host {

// Runs body on a new thread with every signal blocked, so that Ctrl-C is
// always taken by the program's own thread, whose state the handler knows.
template <typename Body>
std::thread quietThread(Body body) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread(body);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

}  // namespace host
