// Whole runs of vantrel on disks that are exports of NBD servers (nbdkit and
// qemu-nbd, started by the test in its folder and stopped by their pids): the
// console byte for byte, the exit code, standard error, the log and every
// export's content afterwards.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "answers.h"
#include "run_vantrel.h"

namespace {

const uint32_t small = 2016;  // two cylinders of 16 heads and 63 sectors
const uint64_t smallBytes = uint64_t(small) * 512;

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A port of 127.0.0.1 that nothing listened on a moment ago.
int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        close(fd);
        return -1;
    }
    close(fd);
    return ntohs(a.sin_port);
}

// A server run as a child of the test; stop() ends it by its pid.
class Server {
public:
    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server() { stop(); }

    // Runs argv with its output in logPath and waits until readyPath exists;
    // false when the server ended or did not get ready within 10 s.
    bool start(const std::vector<std::string>& argv, const std::string& readyPath, const std::string& logPath) {
        pid = fork();
        if (pid == 0) {
            FILE* log = std::fopen(logPath.c_str(), "w");
            if (log != nullptr) {
                dup2(fileno(log), 1);
                dup2(fileno(log), 2);
            }
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            if (exists(readyPath)) return true;
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            usleep(50000);
        }
        return false;
    }

    // Ends the server: SIGTERM, and SIGKILL when it is still there after 5 s;
    // kill says SIGKILL at once.
    void stop(bool kill = false) {
        if (pid <= 0) return;
        ::kill(pid, kill ? SIGKILL : SIGTERM);
        int status;
        for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(50000);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
    }

    pid_t pid = -1;
};

// What stands behind a disk of a case.
enum class Serve {
    image,           // a local image file, no server
    memory,          // nbdkit memory plugin, zeros at start
    tcpMemory,       // the same over TCP on 127.0.0.1, with 100 bytes past the last whole sector
    servedImage,     // nbdkit file plugin over the image, read-only
    readOnly,        // nbdkit file plugin over the image, exported read-only
    writeErrors,     // nbdkit error filter over the file plugin: every write fails with EIO
    writesFailFrom,  // nbdkit eval plugin over the image: writes touching sector `at` fail with EIO
    readsFailFrom,   // the same for reads
    killedReading,   // the same, but such a read kills the server
    killedAt,        // the same, but such a write kills the server
    flushFails,      // the same, every flush fails with EIO
    slow,            // nbdkit delay filter over the file plugin: 20 ms a write
    silent,          // the same, 5 s a write (past a time limit of 1 s)
    qcow2,           // qemu-nbd over a qcow2 image
    nobody,          // a socket nobody listens on
    mute,            // a socket that takes the connection and never says a word
    again,           // the URI of the disk before it, once more
};

struct DiskSpec {
    Serve serve;
    Fill fill;
    uint32_t at = 0;       // the sector of writesFailFrom, readsFailFrom, killedAt and killedReading
    std::string user = ""; // put in the URI as user:secret@, never shown
};

// What a disk must hold afterwards: its image with the source's first `copied`
// sectors.
struct DiskCheck {
    size_t disk;
    uint32_t copied;
};

struct NbdCase {
    const char* name;
    const char* transcript;  // tests/e2e/transcripts/NAME.txt (and .log)
    std::vector<DiskSpec> disks;
    std::vector<std::string> options;
    std::vector<Answer> answers;
    int exitCode;
    std::string errors;  // standard error, {DIR} for the folder, {PORT} for the TCP port
    std::vector<DiskCheck> disksAfter;  // every disk not listed must be unchanged
    const char* log = nullptr;
};

void PrintTo(const NbdCase& c, std::ostream* os) { *os << c.name; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The servers and names of one case's disks.
class CaseDisks {
public:
    CaseDisks(const std::string& folder, const std::vector<DiskSpec>& specs) : folder(folder), specs(specs) {}

    // Makes disk i's image and server; false with the reason when it cannot.
    bool serve(size_t i, std::string& name, std::string& why) {
        const DiskSpec& d = specs[i];
        std::string base = folder + "/d" + std::to_string(i);
        std::string image = base + ".img", socket = base + ".sock", pidFile = base + ".pid";
        std::string credentials = d.user.empty() ? "" : d.user + ":secret@";
        name = "nbd+unix://" + credentials + "/?socket=" + socket;
        std::vector<std::string> nbdkit = {"nbdkit", "-f", "--exit-with-parent", "-U", socket, "-P", pidFile};
        writeFile(image, diskImage({small, d.fill}));
        servers.emplace_back(new Server);
        Server& server = *servers.back();
        std::vector<std::string> args;
        switch (d.serve) {
        case Serve::image:
            name = "d" + std::to_string(i) + ".img";
            return true;
        case Serve::nobody:
            return true;
        case Serve::mute:
            return listenMute(socket, why);
        case Serve::again:
            name = lastName;
            return true;
        case Serve::memory:
            args = {"memory", "size=" + std::to_string(smallBytes)};
            break;
        case Serve::tcpMemory:
            port = freePort();
            nbdkit = {"nbdkit", "-f", "--exit-with-parent", "-i", "127.0.0.1", "-p", std::to_string(port), "-P", pidFile};
            name = "nbd://" + credentials + "127.0.0.1:" + std::to_string(port) + "/";
            args = {"memory", "size=" + std::to_string(smallBytes + 100)};
            break;
        case Serve::servedImage:
        case Serve::readOnly:
            args = {"-r", "file", image};
            break;
        case Serve::writeErrors:
            args = {"--filter=error", "file", image, "error-pwrite=EIO", "error-pwrite-rate=100%"};
            break;
        case Serve::slow:
            args = {"--filter=delay", "file", image, "delay-write=20ms"};
            break;
        case Serve::silent:
            args = {"--filter=delay", "file", image, "delay-write=5"};
            break;
        case Serve::writesFailFrom:
        case Serve::readsFailFrom:
        case Serve::killedAt:
        case Serve::killedReading:
        case Serve::flushFails:
            args = evalPlugin(d, image, pidFile);
            break;
        case Serve::qcow2: {
            std::string qcow2 = base + ".qcow2";
            std::string make = "qemu-img convert -q -f raw -O qcow2 " + shellQuoted(image) + " " + shellQuoted(qcow2);
            if (std::system(make.c_str()) != 0) {
                why = "qemu-img convert failed";
                return false;
            }
            std::vector<std::string> qemu = {"qemu-nbd", "--format=qcow2", "--socket=" + socket, "--pid-file=" + pidFile,
                                             qcow2};
            if (server.start(qemu, pidFile, base + ".log")) return true;
            why = "qemu-nbd did not start: " + readFile(base + ".log");
            return false;
        }
        }
        nbdkit.insert(nbdkit.end(), args.begin(), args.end());
        lastName = name;
        if (server.start(nbdkit, pidFile, base + ".log")) return true;
        why = "nbdkit did not start: " + readFile(base + ".log");
        return false;
    }

    // What disk i holds, read after the run (the servers of file-backed exports
    // are stopped first, without a chance to carry out a delayed write).
    std::string contents(size_t i) {
        std::string base = folder + "/d" + std::to_string(i);
        switch (specs[i].serve) {
        case Serve::memory:
        case Serve::tcpMemory: {
            std::string uri = specs[i].serve == Serve::memory
                                  ? "nbd+unix:///?socket=" + base + ".sock"
                                  : "nbd://127.0.0.1:" + std::to_string(port) + "/";
            std::string copy = "nbdcopy " + shellQuoted(uri) + " " + shellQuoted(base + ".back");
            if (std::system(copy.c_str()) != 0) return "nbdcopy failed";
            return readFile(base + ".back");
        }
        case Serve::qcow2:
            servers[i]->stop();
            return readFile(base + ".img");  // unused: checked with qemu-img compare
        default:
            servers[i]->stop(true);
            return readFile(base + ".img");
        }
    }

    std::string folder;
    std::vector<DiskSpec> specs;
    std::vector<std::unique_ptr<Server>> servers;
    int port = 0;

    ~CaseDisks() {
        if (muteSocket >= 0) close(muteSocket);
    }

private:
    bool listenMute(const std::string& path, std::string& why) {
        muteSocket = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        if (bind(muteSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(muteSocket, 4) == 0) return true;
        why = "cannot listen on " + path;
        return false;
    }

    int muteSocket = -1;
    std::string lastName;
    // The arguments of nbdkit's eval plugin over image, its reads or writes
    // touching sector d.at failing or killing the server as d says.
    static std::vector<std::string> evalPlugin(const DiskSpec& d, const std::string& image, const std::string& pidFile) {
        std::string read = "dd if=" + shellQuoted(image) + " skip=$4 count=$3 iflag=count_bytes,skip_bytes status=none";
        std::string write = "dd of=" + shellQuoted(image) + " seek=$4 conv=notrunc oflag=seek_bytes status=none";
        std::string touches = "[ $(($4 + $3)) -gt " + std::to_string(uint64_t(d.at) * 512) + " ] && ";
        std::string fail = touches + "{ echo EIO >&2; exit 1; }; ";
        std::string kill = touches + "{ kill -9 $(cat " + shellQuoted(pidFile) + "); exit 1; }; ";
        if (d.serve == Serve::writesFailFrom) write = fail + write;
        if (d.serve == Serve::killedAt) write = kill + write;
        if (d.serve == Serve::readsFailFrom) read = fail + read;
        if (d.serve == Serve::killedReading) read = kill + read;
        std::string flush = d.serve == Serve::flushFails ? "echo EIO >&2; exit 1" : "sync";
        return {"eval", "get_size=stat -Lc %s " + shellQuoted(image), "pread=" + read, "pwrite=" + write, "flush=" + flush};
    }
};

class NbdRun : public testing::TestWithParam<NbdCase> {};

TEST_P(NbdRun, ConsoleExitCodeErrorsLogAndExports) {
    if (!VANTREL_HAVE_NBD) GTEST_SKIP() << "vantrel was built without libnbd";
    for (const char* tool : {"nbdkit", "nbdcopy"})
        if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed (Debian: nbdkit, libnbd-bin)";
    const NbdCase& c = GetParam();
    for (const DiskSpec& d : c.disks)
        if (d.serve == Serve::qcow2 && !(onPath("qemu-nbd") && onPath("qemu-img")))
            GTEST_SKIP() << "qemu-nbd or qemu-img is not installed (Debian: qemu-utils)";

    std::string folder = makeRunFolder();
    CaseDisks disks(folder, c.disks);
    std::vector<std::string> args = c.options;
    bool clockGiven = false;
    for (const std::string& o : args) clockGiven |= o.rfind("--clock=", 0) == 0;
    if (!clockGiven) args.push_back("--clock=1000:0");
    for (size_t i = 0; i < c.disks.size(); ++i) {
        std::string name, why;
        ASSERT_TRUE(disks.serve(i, name, why)) << why;
        args.push_back(name);
    }
    VantrelRun run = runVantrelIn(folder, args, scriptOf(c.answers), 60);
    ASSERT_FALSE(run.hung) << "vantrel did not end within 60 s";
    expectTranscript(c.transcript, run.console);
    expectPromptsInOrder(c.answers, run.console);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // A killed server resets the connection or closes it, as the requests in
    // flight fall: both are the same loss.
    std::string errors = replaced(replaced(run.errors, folder, "{DIR}"), "recv: Connection reset by peer",
                                  "the server closed the connection");
    if (disks.port != 0) errors = replaced(errors, ":" + std::to_string(disks.port) + "/", ":{PORT}/");
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(run.errors.find("secret"), std::string::npos) << "a password was shown";
    if (c.log != nullptr) expectTranscript(c.transcript, run.file(c.log), ".log");

    std::string sourceImage = diskImage({small, c.disks.at(0).fill});
    for (size_t i = 0; i < c.disks.size(); ++i) {
        if (c.disks[i].serve == Serve::nobody || c.disks[i].serve == Serve::mute || c.disks[i].serve == Serve::again)
            continue;
        std::string expected = diskImage({small, c.disks[i].fill});
        for (const DiskCheck& check : c.disksAfter)
            if (check.disk == i) expected.replace(0, size_t(check.copied) * 512, sourceImage, 0, size_t(check.copied) * 512);
        if (c.disks[i].serve == Serve::tcpMemory) expected += std::string(100, '\0');
        std::string after = disks.contents(i);
        if (c.disks[i].serve == Serve::qcow2) {
            std::string expectedImage = folder + "/expected" + std::to_string(i) + ".img";
            writeFile(expectedImage, expected);
            std::string compare = "qemu-img compare -q -f raw -F qcow2 " + shellQuoted(expectedImage) + " " +
                                  shellQuoted(folder + "/d" + std::to_string(i) + ".qcow2");
            EXPECT_EQ(std::system(compare.c_str()), 0) << "qemu-img compare finds the qcow2 image different";
            continue;
        }
        ASSERT_EQ(after.size(), expected.size()) << "disk " << i;
        EXPECT_TRUE(after == expected) << "disk " << i << " holds other data than expected";
    }
    disks.servers.clear();
    removeFolderUnlessFailed(folder);
}

const DiskSpec source{Serve::image, Fill::numbered};
const DiskSpec blank{Serve::image, Fill::marked};
const DiskSpec memory{Serve::memory, Fill::zero};

const char* const smallGeometry = "; standard geometry 2/16/63, CHS reaches 2016 sectors\n";
std::string driveLine(int drive, const std::string& name, const char* more = "") {
    return "drive " + std::to_string(drive) + ": " + name + ", 1032192 bytes (2016 sectors)" + more + smallGeometry;
}
std::string socketUri(int drive) { return "nbd+unix:///?socket={DIR}/d" + std::to_string(drive) + ".sock"; }
const std::string sourceLine = driveLine(0, "d0.img");

// The answers of the existing transcripts: EBIOS onto two targets with verify,
// CHS onto one target with a log, and the like.
const std::vector<Answer> ebiosTwoVerify = {
    {askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askTarget2, "\n"},
    {askBlockSize, "\n"}, {askCheck, "N\n"}, {askVerify, "Y\n"}, {askLog, "run.log\n"}, {askStart, "\n"}};
std::vector<Answer> chsOneWithLog(const char* log) {
    return {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
            {askVerify, "N\n"}, {askLog, std::string(log) + "\n"}, {askStart, "\n"}};
}
const std::vector<Answer> chsOneLogged = chsOneWithLog("run.log");
const std::vector<Answer> chsOneCopyLog = chsOneWithLog("copy.log");
const std::vector<std::string> chsOneClock = {"--clock=100:20"};
const std::vector<Answer> chsTwoVerify = {
    {askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askTarget2, "\n"},
    {askBlockSize, "\n"}, {askVerify, "Y\n"}, {askLog, "run.log\n"}, {askStart, "\n"}};
const std::vector<Answer> ebiosOneVerify = {
    {askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
    {askCheck, "N\n"}, {askVerify, "Y\n"}, {askLog, "\n"}, {askStart, "\n"}};
// The first confirmation, for runs refused before it is asked.
const std::vector<Answer> confirmOnly = {{askStart, "\n"}};

const std::string twoTargetsErrors = sourceLine + driveLine(1, socketUri(1)) + driveLine(2, socketUri(2));
const std::string oneTargetErrors = sourceLine + driveLine(1, socketUri(1));

const NbdCase cases[] = {
    {"two_targets_verify", "copy_ebios_two_targets_verify",
     {source, memory, {Serve::memory, Fill::zero, 0, "alice"}}, {"--clock=0:91"}, ebiosTwoVerify, 0,
     twoTargetsErrors, {{1, small}, {2, small}}, "run.log"},
    {"served_source_onto_image", "copy_chs_one_target", {{Serve::servedImage, Fill::numbered}, blank}, chsOneClock, chsOneCopyLog, 0,
     driveLine(0, socketUri(0), ", read-only") + driveLine(1, "d1.img"), {{1, small}}, "copy.log"},
    {"qcow2_target", "nbd_qcow2_target", {source, {Serve::qcow2, Fill::zero}}, {}, ebiosOneVerify, 0,
     oneTargetErrors, {{1, small}}},
    {"tcp_target_with_partial_sector", "copy_chs_one_target", {source, {Serve::tcpMemory, Fill::zero, 0, "bob"}},
     chsOneClock, chsOneCopyLog, 0,
     sourceLine + "drive 1: nbd://127.0.0.1:{PORT}/, 1032292 bytes (2016 sectors)" + smallGeometry, {{1, small}},
     "copy.log"},
    {"slow_server", "copy_chs_one_target", {source, {Serve::slow, Fill::marked}}, chsOneClock, chsOneCopyLog, 0,
     oneTargetErrors, {{1, small}}, "copy.log"},
    {"every_write_refused_one_of_two", "nbd_write_refused_one_of_two",
     {source, {Serve::writeErrors, Fill::marked}, {Serve::memory, Fill::zero}}, {}, chsTwoVerify, 10,
     twoTargetsErrors + "vantrel: drive 1 (" + socketUri(1) + ")" +
             ": write of sectors 0-125: the server answered: Input/output error\n",
     {{2, small}}, "run.log"},
    {"write_error_after_some_blocks", "nbd_write_error_after_some_blocks",
     {source, {Serve::writesFailFrom, Fill::marked, 600}, {Serve::memory, Fill::zero}}, {}, chsTwoVerify, 10,
     twoTargetsErrors + "vantrel: drive 1 (" + socketUri(1) + ")" +
             ": write of sectors 504-629: the server answered: Input/output error\n",
     {{1, 504}, {2, small}}, "run.log"},
    {"source_read_error_while_reading_ahead", "nbd_source_read_error",
     {{Serve::readsFailFrom, Fill::numbered, 600}, blank}, {}, chsOneLogged, 10,
     driveLine(0, socketUri(0)) + driveLine(1, "d1.img") + "vantrel: drive 0 (" + socketUri(0) + ")" +
         ": read of sectors 504-629: the server answered: Input/output error\n",
     {{1, 504}}, "run.log"},
    {"source_killed_while_reading_ahead", "nbd_source_killed",
     {{Serve::killedReading, Fill::numbered, 600}, blank}, {}, chsOneLogged, 10,
     driveLine(0, socketUri(0)) + driveLine(1, "d1.img") + "vantrel: drive 0 (" + socketUri(0) + ")" +
         ": read of sectors 504-629: the connection to the server was lost: the server closed the connection\n",
     {{1, 504}}, "run.log"},
    {"read_only_target", "nbd_read_only_target", {source, {Serve::readOnly, Fill::marked}}, {}, chsOneLogged, 10,
     sourceLine + driveLine(1, socketUri(1), ", read-only") + "vantrel: drive 1 (" + socketUri(1) + ")" +
             ": the export is read-only: nothing is written to it\n",
     {}, "run.log"},
    {"server_killed_mid_copy", "nbd_server_killed", {source, {Serve::killedAt, Fill::marked, 600}},
     {"--nbd-timeout=5"}, chsOneLogged, 10,
     oneTargetErrors + "vantrel: drive 1 (" + socketUri(1) + ")" +
             ": write of sectors 504-629: the connection to the server was lost: the server closed the connection\n"
             "vantrel: drive 1 (" + socketUri(1) + "): flush: written data may not have reached the disk: Transport endpoint is not connected\n",
     {{1, 504}}, "run.log"},
    {"silent_server", "nbd_silent_server", {source, {Serve::silent, Fill::marked}}, {"--nbd-timeout=1"}, chsOneLogged,
     10,
     oneTargetErrors + "vantrel: drive 1 (" + socketUri(1) + ")" +
             ": write of sectors 0-125: no answer within 1 second; the connection is closed\n"
             "vantrel: drive 1 (" + socketUri(1) + "): flush: written data may not have reached the disk: Connection timed out\n",
     {}, "run.log"},
    {"flush_fails_at_the_end", "copy_chs_one_target", {source, {Serve::flushFails, Fill::marked}}, chsOneClock, chsOneCopyLog, 10,
     oneTargetErrors + "vantrel: drive 1 (" + socketUri(1) + ")" +
             ": flush: written data may not have reached the disk: Input/output error\n",
     {{1, small}}, "copy.log"},
    {"nobody_listening", "nothing_on_the_console", {source, {Serve::nobody, Fill::zero, 0, "carol"}}, {}, confirmOnly, 66,
     "vantrel: " + socketUri(1) + ": connect: No such file or directory\n", {}},
    {"handshake_never_answered", "nothing_on_the_console", {source, {Serve::mute, Fill::zero}}, {"--nbd-timeout=1"},
     confirmOnly, 66, "vantrel: " + socketUri(1) + ": no answer from the server within 1 second\n", {}},
    {"same_export_twice", "nothing_on_the_console", {source, memory, {Serve::again, Fill::zero}}, {}, confirmOnly, 64,
     "vantrel: " + socketUri(1) + " and " + socketUri(1) + " are the same disk\n"
     "usage: vantrel [OPTION]... DISK [DISK [DISK [DISK]]]\n", {}},
};
INSTANTIATE_TEST_SUITE_P(Nbd, NbdRun, testing::ValuesIn(cases), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
