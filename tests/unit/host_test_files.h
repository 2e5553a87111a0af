// Temporary folders, tagged disk images and ready machines for the host
// stand-in's tests.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc/host/start_up.h"

namespace hosttest {

// A folder under $TMPDIR (or /tmp) removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantrel-host-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) path = name.data();
    }
    ~TempFolder() {
        if (!path.empty())
            nftw(path.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 16,
                 FTW_DEPTH | FTW_PHYS);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

// Every 32-bit word of sector lba of a tagged image holds this value.
inline uint32_t sectorTag(uint64_t lba) { return 0x10000000u + uint32_t(lba); }

inline void fillSector(uint8_t* sector, uint32_t value) {
    for (int i = 0; i < 512; i += 4) memcpy(sector + i, &value, 4);
}

// The value of every word of a sector, or 0xFFFFFFFF when its words differ.
inline uint32_t sectorValue(const uint8_t* sector) {
    uint32_t first;
    memcpy(&first, sector, 4);
    for (int i = 4; i < 512; i += 4)
        if (memcmp(sector + i, &first, 4) != 0) return 0xFFFFFFFF;
    return first;
}

// An image of sectors × 512 bytes: tagged sector by sector when tagged, else sparse zeros.
inline void makeImage(const std::string& path, uint64_t sectors, bool tagged = true) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    if (tagged) {
        std::vector<uint8_t> data(size_t(sectors) * 512);
        for (uint64_t s = 0; s < sectors; ++s) fillSector(&data[size_t(s) * 512], sectorTag(s));
        ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
    } else {
        ASSERT_EQ(ftruncate(fd, off_t(sectors * 512)), 0);
    }
    close(fd);
}

// The word value of one sector of an image file.
inline uint32_t imageSector(const std::string& path, uint64_t lba) {
    uint8_t sector[512];
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t n = pread(fd, sector, sizeof sector, off_t(lba * 512));
    close(fd);
    return n == 512 ? sectorValue(sector) : 0xFFFFFFFF;
}

// The result of setting up the host from a command line.
struct SetUp {
    int status;
    std::string out;
    std::string err;
    std::unique_ptr<host::HostMachine> machine;
};

inline SetUp setUp(const std::vector<std::string>& args) {
    SetUp s;
    std::ostringstream out, err;
    s.status = host::setUpHost(args, out, err, s.machine);
    s.out = out.str();
    s.err = err.str();
    return s;
}

}  // namespace hosttest
