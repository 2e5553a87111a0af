// Runs the vantrel binary in a fresh folder with disk images made for the case
// and a script of answers, and gathers what it left: console, errors, exit
// code, log and disks. Console transcripts are kept in a readable notation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a disk image is filled: every source sector carries its own number in
// text, targets start as a fill byte so that what was not written shows.
enum class Fill { numbered, zero, marked };

struct Disk {
    uint32_t sectors;
    Fill fill;
};

struct VantrelRun {
    std::string folder;
    std::string console;  // standard output, raw bytes
    std::string errors;   // standard error
    int exitCode = -1;
    bool hung = false;    // killed after the time allowed

    std::string disk(size_t index) const;  // contents of disk image i
    std::string file(const std::string& name) const;
};

// Removes a test's folder, unless the test failed: then it stays for a look.
void removeFolderUnlessFailed(const std::string& folder);

// Options are given before the disk images (named d0.img, d1.img, ...).
VantrelRun runVantrel(const std::vector<Disk>& disks, const std::vector<std::string>& options, const std::string& answers);
// Runs vantrel with args in folder (made by makeRunFolder), killing it when it has
// not ended after secondsAllowed; with inputClosed, standard input is closed
// instead of giving the answers. The program gets no descriptor but 0 to 2.
VantrelRun runVantrelIn(const std::string& folder, const std::vector<std::string>& args, const std::string& answers,
                        int secondsAllowed = 120, bool inputClosed = false);
std::string makeRunFolder();  // a fresh folder under /tmp
std::string diskImage(const Disk& disk);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);

// The notation of the transcript files: a line end of the file is CR LF; {CR} is
// a bare carriage return, and a line end right after it belongs to the file
// only; {BEL} is 07h; the code address of a runtime error reads {ADDR}.
std::string decodeTranscript(const std::string& notation);
std::string encodeTranscript(const std::string& console);
// Compares the console with tests/e2e/transcripts/NAME.txt; with
// VANTREL_UPDATE_TRANSCRIPTS=1 in the environment it writes the file instead.
void expectTranscript(const std::string& name, const std::string& console, const char* suffix = ".txt");
