// Where a disk's bytes lie: small sysfs trees made in a temporary folder, with
// partitions, loop devices over real files and stacked devices, which of their
// names share bytes, and which log files would write onto a disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_test_files.h"
#include "pc/host/log_file.h"
#include "pc/host/storage_map.h"

namespace {

using host::StorageMap;

// A sysfs tree of block devices under folder/sys.
class FakeSysfs {
public:
    explicit FakeSysfs(const std::string& base) : root(base + "/sys") {
        mkdir(root.c_str(), 0755);
        makeFolders("/dev/block");
        makeFolders("/devices/virtual/block");
    }

    // A whole disk of sectors 512-byte sectors.
    void disk(const std::string& name, dev_t device, uint64_t sectors) {
        std::string folder = "/devices/virtual/block/" + name;
        device_(folder, device, sectors);
        folders[name] = folder;
    }
    void partition(const std::string& parent, const std::string& name, dev_t device, uint64_t start,
                   uint64_t sectors) {
        std::string folder = folders.at(parent) + "/" + name;
        device_(folder, device, sectors);
        attribute(folder + "/partition", "1");
        attribute(folder + "/start", std::to_string(start));
        folders[name] = folder;
    }
    // A loop device; an empty backing names no file.
    void loop(const std::string& name, dev_t device, uint64_t sectors, const std::string& backing, uint64_t offset) {
        disk(name, device, sectors);
        makeFolders(folders[name] + "/loop");
        attribute(folders[name] + "/loop/backing_file", backing.empty() ? "" : backing + "\n");
        attribute(folders[name] + "/loop/offset", std::to_string(offset));
    }
    // A device stacked on others (device-mapper, RAID).
    void stacked(const std::string& name, dev_t device, uint64_t sectors, const std::vector<std::string>& slaves) {
        disk(name, device, sectors);
        makeFolders(folders[name] + "/slaves");
        for (const std::string& slave : slaves) addSlave(name, slave);
    }
    void addSlave(const std::string& name, const std::string& slave) {
        std::string link = root + folders.at(name) + "/slaves/" + slave;
        ASSERT_EQ(symlink((root + folders.at(slave)).c_str(), link.c_str()), 0) << link;
    }

    std::string root;

private:
    void makeFolders(const std::string& path) {
        std::string sofar = root;
        size_t from = 1;
        while (from <= path.size()) {
            size_t to = path.find('/', from);
            if (to == std::string::npos) to = path.size();
            sofar += "/" + path.substr(from, to - from);
            mkdir(sofar.c_str(), 0755);
            from = to + 1;
        }
    }
    void attribute(const std::string& path, const std::string& text) { std::ofstream(root + path) << text; }
    void device_(const std::string& folder, dev_t device, uint64_t sectors) {
        makeFolders(folder);
        std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
        attribute(folder + "/dev", number + "\n");
        attribute(folder + "/size", std::to_string(sectors) + "\n");
        std::string link = root + "/dev/block/" + number;
        ASSERT_EQ(symlink(("../.." + folder).c_str(), link.c_str()), 0) << link;
    }

    std::map<std::string, std::string> folders;
};

const dev_t sda = makedev(8, 0), sda1 = makedev(8, 1), sda2 = makedev(8, 2);
const dev_t loop0 = makedev(7, 0), loop1 = makedev(7, 1), loop2 = makedev(7, 2), loop2p1 = makedev(259, 0),
            loop3 = makedev(7, 3);
const dev_t dm0 = makedev(253, 0), md0 = makedev(9, 0), md1 = makedev(9, 1), unknown = makedev(65, 7);

class StorageMapTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"f.img", "g.img"}) hosttest::makeImage(folder.file(name), 64, false);
        sys.disk("sda", sda, 100000);
        sys.partition("sda", "sda1", sda1, 2048, 4096);
        sys.partition("sda", "sda2", sda2, 6144, 4096);
        sys.loop("loop0", loop0, 64, folder.file("f.img"), 0);
        sys.loop("loop1", loop1, 63, folder.file("f.img"), 512);
        sys.loop("loop2", loop2, 64, folder.file("g.img"), 0);
        sys.partition("loop2", "loop2p1", loop2p1, 8, 16);
        sys.loop("loop3", loop3, 64, folder.file("gone.img"), 1024);  // sysfs names a file that is no more
        sys.stacked("dm-0", dm0, 4096, {"sda1"});
        sys.stacked("md0", md0, 10, {});  // a loop in the tree must not hang the resolver
        sys.stacked("md1", md1, 10, {"md0"});
        sys.addSlave("md0", "md1");
    }

    // The kernel's answer for loop3: the backing file is f.img, from byte 1024.
    bool askLoop(dev_t device, const std::string& name, host::LoopBacking& backing) const {
        struct stat st;
        if (device != loop3 || name != "loop3" || stat(folder.file("f.img").c_str(), &st) != 0) return false;
        backing.device = st.st_dev;
        backing.inode = st.st_ino;
        backing.offset = 1024;
        return true;
    }

    host::StorageResolver resolver() const {
        return host::StorageResolver(sys.root, [this](dev_t d, const std::string& n, host::LoopBacking& b) {
            return askLoop(d, n, b);
        });
    }

    StorageMap file(const char* name, uint64_t start, uint64_t end) const {
        struct stat st;
        EXPECT_EQ(stat(folder.file(name).c_str(), &st), 0);
        return resolver().ofStatus(st, start, end);
    }
    StorageMap device(dev_t d, uint64_t start, uint64_t end) const { return resolver().ofBlockDevice(d, start, end); }
    StorageMap whole(dev_t d) const { return device(d, 0, resolver().blockDeviceBytes(d)); }

    hosttest::TempFolder folder;
    FakeSysfs sys{folder.path};
};

TEST_F(StorageMapTest, NamesOfOneStorageOverlapAndOthersDoNot) {
    const struct {
        const char* what;
        StorageMap a, b;
        bool overlap;
    } cases[] = {
        {"a partition and its disk", whole(sda1), whole(sda), true},
        {"two partitions of one disk", whole(sda1), whole(sda2), false},
        {"a partition and the disk's bytes before it", whole(sda1), device(sda, 0, 2048 * 512), false},
        {"a partition and the disk's bytes at its start", whole(sda1), device(sda, 2048 * 512, 2049 * 512), true},
        {"a loop device and its backing file", whole(loop0), file("f.img", 0, 64 * 512), true},
        {"a loop at offset 512 and the file's first sector", whole(loop1), file("f.img", 0, 512), false},
        {"a loop at offset 512 and the file's second sector", whole(loop1), file("f.img", 512, 1024), true},
        {"the last sector of a loop at offset 512", device(loop1, 62 * 512, 63 * 512), file("f.img", 63 * 512, 64 * 512),
         true},
        {"two loops over one file", whole(loop0), whole(loop1), true},
        {"loops over two files", whole(loop0), whole(loop2), false},
        {"a partition of a loop and the loop's file", whole(loop2p1), file("g.img", 8 * 512, 9 * 512), true},
        {"a partition of a loop and the file's bytes before it", whole(loop2p1), file("g.img", 0, 8 * 512), false},
        {"a loop whose file sysfs names no more, by the kernel's word", whole(loop3), file("f.img", 1024, 1536), true},
        {"a stacked device and the partition under it", device(dm0, 0, 512), whole(sda1), true},
        {"a stacked device and the disk under that partition", device(dm0, 0, 512), whole(sda), true},
        {"a stacked device and another partition", whole(dm0), whole(sda2), false},
        {"a device sysfs does not know, by two names", device(unknown, 0, 512), device(unknown, 0, 4096), true},
        {"a device sysfs does not know and another", device(unknown, 0, 512), whole(sda), false},
        {"stacked devices under each other, a search that ends", whole(md0), device(md0, 0, 512), true},
        {"two image files", file("f.img", 0, 64 * 512), file("g.img", 0, 64 * 512), false},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.a.empty()) << c.what;
        EXPECT_FALSE(c.b.empty()) << c.what;
        EXPECT_EQ(host::overlaps(c.a, c.b), c.overlap) << c.what;
        EXPECT_EQ(host::overlaps(c.b, c.a), c.overlap) << c.what;
    }
}

TEST_F(StorageMapTest, SaysWhichBytesAreShared) {
    host::StorageRange shared;
    ASSERT_TRUE(host::overlaps(whole(loop1), file("f.img", 0, 64 * 512), &shared));
    struct stat st;
    ASSERT_EQ(stat(folder.file("f.img").c_str(), &st), 0);
    EXPECT_EQ(host::describe(shared), "file on " + std::to_string(major(st.st_dev)) + ":" +
                                          std::to_string(minor(st.st_dev)) + " inode " + std::to_string(st.st_ino) +
                                          ", bytes 512 to 32767");
    ASSERT_TRUE(host::overlaps(whole(sda1), device(sda, 0, 2049 * 512), &shared));
    EXPECT_EQ(host::describe(shared), "disk 8:0, bytes 1048576 to 1049087");
}

TEST_F(StorageMapTest, AnOpenFileIsItsOwnStorage) {
    int fd = open(folder.file("g.img").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    StorageMap map = resolver().ofDescriptor(fd, 0, 64 * 512);
    close(fd);
    EXPECT_TRUE(host::overlaps(map, whole(loop2p1)));
    EXPECT_FALSE(host::overlaps(map, whole(loop0)));
    EXPECT_TRUE(resolver().ofDescriptor(-1, 0, 512).empty());
}

// A log on a filesystem that lies on a disk of the run would write that disk:
// refused before anything is created, and so is the disk's backing file.
TEST_F(StorageMapTest, ALogThatWouldWriteADiskIsRefusedBeforeItIsMade) {
    struct stat st;
    ASSERT_EQ(stat(folder.path.c_str(), &st), 0);
    if (major(st.st_dev) == 0) GTEST_SKIP() << "the temporary folder's filesystem has no block device";
    if (resolver().blockDeviceBytes(st.st_dev) != 0) GTEST_SKIP() << "the fake tree already uses its device number";
    // The folder's filesystem as a partition of a disk, beside another one.
    const dev_t disk = makedev(major(st.st_dev), 200), other = makedev(major(st.st_dev), 201);
    sys.disk("hostdisk", disk, 1 << 20);
    sys.partition("hostdisk", "hostfs", st.st_dev, 2048, 4096);
    sys.partition("hostdisk", "hostother", other, 8192, 4096);
    const std::vector<host::DiskStorage> wholeDisk = {{"the.disk", whole(disk)}};
    const std::vector<host::DiskStorage> samePartition = {{"the.part", whole(st.st_dev)}};
    const std::vector<host::DiskStorage> otherPartition = {{"other.part", whole(other)}};
    const std::vector<host::DiskStorage> loopDisk = {{"/dev/loop0", whole(loop0)}};
    const struct {
        const char* name;
        const std::vector<host::DiskStorage>& disks;
        uint16_t code;
        const char* why;  // the end of the line on standard error, empty for none
    } cases[] = {
        {"new.log", wholeDisk, 5, "its filesystem lies on drive 0 (the.disk)"},
        {"g.img", wholeDisk, 5, "its filesystem lies on drive 0 (the.disk)"},
        {"new.log", samePartition, 5, "its filesystem lies on drive 0 (the.part)"},
        {"new.log", otherPartition, 0, ""},
        {"f.img", loopDisk, 5, "it is the storage of drive 0 (/dev/loop0)"},
        {"g.img", loopDisk, 0, ""},
    };
    for (const auto& c : cases) {
        std::string path = folder.file(c.name);
        bool existed = access(path.c_str(), F_OK) == 0;
        testing::internal::CaptureStderr();
        uint16_t handle = 0;
        uint16_t code = host::createLogHandle(path.c_str(), c.disks, handle, resolver());
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code) << c.name;
        if (code == 0) {
            close(handle);
            unlink(path.c_str());
            if (existed) hosttest::makeImage(path, 64, false);
            continue;
        }
        EXPECT_EQ(said, "vantrel: " + path + ": refused as the log file: " + c.why + "\n");
        EXPECT_EQ(access(path.c_str(), F_OK) == 0, existed) << c.name;
        if (existed) EXPECT_EQ(hosttest::imageSector(path, 63), 0u) << c.name << " was emptied";
    }
}

}  // namespace
