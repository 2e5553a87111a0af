// The harness of the end-to-end tests.
#include "run_vantrel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

// Each run gets a folder of its own, which holds the disk images, the answers, the program's
// output and whatever it writes itself. The child works inside that folder with its standard
// streams tied to files there, and the parent polls until it ends, then reads the files back into
// a VantrelRun. The folder outlives the run so that a test can still look at disks and logs, and
// the test removes it last. Consoles are compared through a text notation that one function writes
// and another reads.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened gives an empty string, just as an empty file does.
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

std::string makeRunFolder() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array; the return
    // copies it into a string before the array goes.
    char pattern[] = "/tmp/vantrel-e2e-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr) throw std::runtime_error("mkdtemp");
    return folder;
}

std::string diskImage(const Disk& disk) {
    std::string image;
    image.reserve(size_t(disk.sectors) * 512);
    for (uint32_t lba = 0; lba < disk.sectors; ++lba) {
        std::string sector;
        if (disk.fill == Fill::numbered) {
            char text[32];
            // The text is 23 characters long, so 23 copies (529 bytes) are the first to reach 512,
            // and the resize cuts off the last 17.
            std::snprintf(text, sizeof text, "SOURCE SECTOR %08u ", lba);
            while (sector.size() < 512) sector += text;
            sector.resize(512);
        } else {
            sector.assign(512, disk.fill == Fill::zero ? '\0' : '\xEE');
        }
        image += sector;
    }
    return image;
}

void removeFolderUnlessFailed(const std::string& folder) {
    if (testing::Test::HasFailure()) {
        std::fprintf(stderr, "the run's files stay in %s\n", folder.c_str());
        return;
    }
    std::filesystem::remove_all(folder);
}

std::string VantrelRun::disk(size_t index) const { return readFile(folder + "/d" + std::to_string(index) + ".img"); }
std::string VantrelRun::file(const std::string& name) const { return readFile(folder + "/" + name); }

VantrelRun runVantrel(const std::vector<Disk>& disks, const std::vector<std::string>& options, const std::string& answers) {
    std::string folder = makeRunFolder();
    std::vector<std::string> args = options;
    for (size_t i = 0; i < disks.size(); ++i) {
        std::string name = "d" + std::to_string(i) + ".img";
        writeFile(folder + "/" + name, diskImage(disks[i]));
        // The bare name is enough because the child changes to the folder before it starts the
        // program.
        args.push_back(name);
    }
    return runVantrelIn(folder, args, answers);
}

VantrelRun runVantrelIn(const std::string& folder, const std::vector<std::string>& arguments, const std::string& answers,
                        int secondsAllowed, bool inputClosed) {
    VantrelRun run;
    run.folder = folder;
    std::vector<std::string> args = {VANTREL_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    writeFile(run.folder + "/answers.txt", answers);
    pid_t child = fork();
    if (child == 0) {
        // _exit leaves without running the exit handlers or flushing the stdio buffers copied from
        // the test process. 120 marks a folder that cannot be entered, 121 a binary that did not
        // start.
        if (chdir(run.folder.c_str()) != 0) _exit(120);
        int in = open("answers.txt", O_RDONLY);
        int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (inputClosed) close(0);
        for (int fd = 3; fd < 64; ++fd) close(fd);
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change between here and execv.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(121);
    }
    int status = 0;
    // A run that does not end in time is killed and reported as hung.
    for (int tenths = 0; waitpid(child, &status, WNOHANG) == 0; ++tenths) {
        if (tenths >= secondsAllowed * 10) {
            kill(child, SIGKILL);
            // The blocking wait reaps the killed child and fills status, which then gives exit
            // code 128 + 9 = 137.
            waitpid(child, &status, 0);
            run.hung = true;
            break;
        }
        usleep(100000);
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.console = run.file("out.txt");
    run.errors = run.file("err.txt");
    return run;
}

std::string decodeTranscript(const std::string& notation) {
    std::string out;
    for (size_t i = 0; i < notation.size(); ++i) {
        if (notation.compare(i, 4, "{CR}") == 0) {
            out += '\r';
            // With the loop's own step this passes the four characters of the mark. "a{CR}\nb\n"
            // decodes to a, CR, b, CR LF.
            i += 3;
            if (i + 1 < notation.size() && notation[i + 1] == '\n') ++i;
        } else if (notation.compare(i, 5, "{BEL}") == 0) {
            out += '\a';
            i += 4;
        } else if (notation[i] == '\n') {
            out += "\r\n";
        } else {
            out += notation[i];
        }
    }
    return out;
}

std::string encodeTranscript(const std::string& console) {
    // The address may differ from build to build: " at 1A2B:00FF." becomes " at {ADDR}.".
    std::string masked = std::regex_replace(console, std::regex(" at [0-9A-F]{4}:[0-9A-F]{4}\\."), " at {ADDR}.");
    std::string out;
    for (size_t i = 0; i < masked.size(); ++i) {
        char c = masked[i];
        // The pair is tested before the lone carriage return, or each normal line end would come
        // out as {CR}.
        if (c == '\r' && i + 1 < masked.size() && masked[i + 1] == '\n') {
            out += '\n';
            ++i;
        } else if (c == '\r') {
            out += "{CR}\n";
        } else if (c == '\a') {
            out += "{BEL}";
        } else if (c == '\n') {
            out += "{LF}";  // a bare line feed is never expected; it shows as a difference
        } else {
            out += c;
        }
    }
    return out;
}

void expectTranscript(const std::string& name, const std::string& console, const char* suffix) {
    std::string path = std::string(VANTREL_TRANSCRIPTS) + "/" + name + suffix;
    std::string actual = encodeTranscript(console);
    const char* update = std::getenv("VANTREL_UPDATE_TRANSCRIPTS");
    if (update != nullptr && std::string(update) == "1") {
        writeFile(path, actual);
        return;
    }
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_EQ(access(path.c_str(), R_OK), 0) << "no transcript " << path;
    std::string expected = readFile(path);
    // Compare bytes: the notation must decode to exactly what was written.
    EXPECT_EQ(decodeTranscript(expected), decodeTranscript(actual)) << "transcript " << path << "\n--- actual:\n" << actual;
}
