// vantrel started as a child process with pipes for its console.
#include "spawned_vantrel.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

// Forks the binary with a pipe on its input and another on its output, and hands the parent's two
// ends to the caller, who must close them. The caller reads with readUntil and reaps the child
// with waitExit.
Spawned spawnVantrel(const std::string& folder, const std::vector<std::string>& args, int pipeBytes) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    if (pipeBytes > 0 && fcntl(out[0], F_SETPIPE_SZ, pipeBytes) < 0) throw std::runtime_error("F_SETPIPE_SZ");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        dup2(in[0], 0);
        dup2(out[1], 1);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        // If the child kept this write end, it would never see the end of its own input.
        close(in[1]);
        close(out[0]);
        std::vector<std::string> all = {VANTREL_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(121);
    }
    close(in[0]);
    // With this end closed, reads report the end once the child has gone.
    close(out[1]);
    return {pid, in[1], out[0]};
}

std::string readUntil(int fd, const std::string& text) {
    std::string seen;
    char c;
    while (seen.size() < text.size() || seen.compare(seen.size() - text.size(), text.size(), text) != 0) {
        // Single-byte reads leave what follows the text in the pipe for the next call.
        if (read(fd, &c, 1) != 1) break;
        seen += c;
    }
    return seen;
}

int waitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void writeImage(const std::string& path, const Disk& disk) { writeFile(path, diskImage(disk)); }
