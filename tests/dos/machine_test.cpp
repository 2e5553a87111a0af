// The DOS machine and the compiler helpers on a real BIOS and DOS, run in DOSBox
// by run_dosbox_tests.sh: one line per check, "ok NAME" or "FAIL NAME: got X,
// expected Y" in hex, then the end through INT 23h, which must run the exit
// procedure and end with 255. The disks are the script's: drive 80h of 86
// cylinders, 4 heads, 17 sectors whose first two sectors hold 11h and 22h bytes,
// drive 81h of the same geometry, and in drive A an empty 160 KB floppy to fill.
#include <stdint.h>

#include "pc/dos/ctrl_break.h"
#include "pc/dos/dma_pages.h"
#include "pc/dos/dos_machine.h"
#include "pc/dos/interrupts.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace {

dos::DosMachine* machine = nullptr;

uint16_t lengthOf(const char* text) {
    uint16_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

void write(const char* text) { machine->writeOutput(text, lengthOf(text)); }

void writeHex(uint32_t value) {
    char digits[9];
    for (int i = 0; i < 8; ++i) digits[i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
    digits[8] = '\0';
    write(digits);
}

// Put before every check's name while a phase of the test runs.
const char* checkPrefix = "";

void check(const char* name, uint32_t got, uint32_t expected) {
    if (got == expected) {
        write("ok ");
        write(checkPrefix);
        write(name);
        write("\r\n");
        return;
    }
    write("FAIL ");
    write(checkPrefix);
    write(name);
    write(": got ");
    writeHex(got);
    write(", expected ");
    writeHex(expected);
    write("\r\n");
}

void check64(const char* name, uint64_t got, uint64_t expected) {
    if (got == expected) {
        check(name, 0, 0);
        return;
    }
    write("FAIL ");
    write(checkPrefix);
    write(name);
    write(": got ");
    writeHex(uint32_t(got >> 32));
    writeHex(uint32_t(got));
    write(", expected ");
    writeHex(uint32_t(expected >> 32));
    writeHex(uint32_t(expected));
    write("\r\n");
}

const uint16_t blockParagraphs = 4096;
uint16_t blockA = 0;
uint16_t blockB = 0;

// Both blocks zeroed, then their first bytes set to 5Ah.
void prepareBlocks(uint32_t bytesA, uint32_t bytesB) {
    machine->fillBlock(blockA, 0x10000, 0);
    machine->fillBlock(blockB, 0x10000, 0);
    machine->fillBlock(blockA, bytesA, 0x5A);
    machine->fillBlock(blockB, bytesB, 0x5A);
}

void checkMemory() {
    uint16_t own = dos::codeSegment();
    check("allocate block A", machine->dosAllocate(blockParagraphs, blockA), 1);
    check("allocate block B", machine->dosAllocate(blockParagraphs, blockB), 1);
    // The program keeps 64 KB for itself; the blocks lie past it and apart.
    check("block A past the program", blockA >= own + 0x1000, 1);
    check("blocks apart", blockB >= blockA + blockParagraphs || blockA >= blockB + blockParagraphs, 1);
    // The first allocation placed both on DMA pages of their own.
    check("block A in one DMA page", dos::blockInOnePage(blockA), 1);
    check("block B in one DMA page", dos::blockInOnePage(blockB), 1);
    uint16_t unused = 0;
    check("allocation beyond memory refused", machine->dosAllocate(0xFFFF, unused), 0);

    struct Case {
        const char* name;
        uint32_t bytesA, bytesB, words, firstDifferent;
    };
    const Case cases[] = {
        {"compare equal blocks", 0x10000, 0x10000, 0x8000, 0x8000},
        {"compare first word differs", 0x10000, 0, 0x8000, 0},
        {"compare high byte of word 1 differs", 0x10000, 3, 0x8000, 1},
        {"compare differs in the middle", 0x10000, 1001, 0x8000, 500},
        {"compare differs in A", 10, 0x10000, 0x8000, 5},
        {"fill of 65535 bytes keeps the last", 0x10000, 0xFFFF, 0x8000, 0x7FFF},
        {"compare stops at its count", 0x10000, 200, 100, 100},
        {"compare of no words", 0x10000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        prepareBlocks(c.bytesA, c.bytesB);
        check(c.name, machine->compareBlockWords(blockA, blockB, c.words), c.firstDifferent);
    }
}

}  // namespace

// The compiler's helpers, called by name so that each is tested, not only the
// ones this file's divisions would happen to use.
extern "C" {
uint64_t __udivdi3(uint64_t, uint64_t);
uint64_t __umoddi3(uint64_t, uint64_t);
uint64_t __udivmoddi4(uint64_t, uint64_t, uint64_t*);
int64_t __divdi3(int64_t, int64_t);
int64_t __moddi3(int64_t, int64_t);
int64_t __divmoddi4(int64_t, int64_t, int64_t*);
}

namespace {

void checkDivision() {
    struct Unsigned {
        uint64_t n, d, quotient, remainder;
    };
    const Unsigned unsignedCases[] = {
        {0x123456789ABCDEF7ULL, 0xAULL, 0x1D208A5A912E318ULL, 0x7ULL},
        {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFULL, 0x100000001ULL, 0x0ULL},
        {0xFFFFFFFFFFFFFFFFULL, 0x100000000ULL, 0xFFFFFFFFULL, 0xFFFFFFFFULL},
        {0x8000000000000000ULL, 0x123456789ULL, 0x70800000ULL, 0x4B800000ULL},
        {0xFFFFFFFFFFFFFFFEULL, 0xFFFFFFFFFFFFFFFFULL, 0x0ULL, 0xFFFFFFFFFFFFFFFEULL},
    };
    for (const Unsigned& c : unsignedCases) {
        check64("__udivdi3", __udivdi3(c.n, c.d), c.quotient);
        check64("__umoddi3", __umoddi3(c.n, c.d), c.remainder);
        uint64_t remainder = 0;
        check64("__udivmoddi4 quotient", __udivmoddi4(c.n, c.d, &remainder), c.quotient);
        check64("__udivmoddi4 remainder", remainder, c.remainder);
    }
    struct Signed {
        int64_t n, d, quotient, remainder;
    };
    const Signed signedCases[] = {
        {-7, 2, -3, -1},
        {7, -2, -3, 1},
        {-7, -2, 3, -1},
        {-0x123456789ABCDEF7LL, 10, -0x1D208A5A912E318LL, -7},
        {-0x7FFFFFFFFFFFFFFFLL - 1, 1, -0x7FFFFFFFFFFFFFFFLL - 1, 0},
    };
    for (const Signed& c : signedCases) {
        check64("__divdi3", uint64_t(__divdi3(c.n, c.d)), uint64_t(c.quotient));
        check64("__moddi3", uint64_t(__moddi3(c.n, c.d)), uint64_t(c.remainder));
        int64_t remainder = 0;
        check64("__divmoddi4 quotient", uint64_t(__divmoddi4(c.n, c.d, &remainder)), uint64_t(c.quotient));
        check64("__divmoddi4 remainder", uint64_t(remainder), uint64_t(c.remainder));
    }
}

void checkTicks() {
    uint32_t before = machine->tickCount();
    dos::CallRegisters r;  // INT 1Ah 00h: the same count in CX:DX
    r.eax = 0;
    dos::int1A(r);
    uint32_t bios = (uint32_t(r.cx()) << 16) | r.dx();
    uint32_t after = machine->tickCount();
    check("tick count matches INT 1Ah", bios - before <= 1 && after - bios <= 1, 1);
    uint32_t next = after;
    for (uint32_t spin = 0; spin < 50000000 && next == after; ++spin) next = machine->tickCount();
    check("tick count advances by one", next - after, 1);
}

bool disk(uint8_t function, uint8_t drive, uint8_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
          uint16_t segment, uint16_t offset, pc::Registers& regs) {
    regs = pc::Registers();
    regs.ax = uint16_t((function << 8) | count);
    regs.cx = uint16_t((cylinder << 8) | sector);
    regs.dx = uint16_t((head << 8) | drive);
    regs.es = segment;
    regs.bx = offset;
    machine->int13(regs);
    return !regs.carry;
}

// The BIOS disk calls through the machine: every result must be exact.
void checkDiskCalls() {
    pc::Registers regs;
    regs.ax = 0x0800;
    regs.dx = 0x0080;
    machine->int13(regs);
    check("08h carry", regs.carry, 0);
    // DOSBox reports the highest cylinder as the count minus 1.
    check("08h highest cylinder and sectors", regs.cx, (85u << 8) | 17u);
    check("08h highest head and drive count", regs.dx, (3u << 8) | 2u);

    // This DOSBox has no extensions: 41h fails, however its registers come back.
    regs = pc::Registers();
    regs.ax = 0x4100;
    regs.bx = 0x55AA;
    regs.dx = 0x0080;
    machine->int13(regs);
    check("41h finds no extensions", regs.carry || regs.bx != 0xAA55, 1);

    prepareBlocks(0, 0);
    check("02h reads two sectors", disk(0x02, 0x80, 0, 0, 1, 2, blockA, 0, regs), 1);
    check("02h status", regs.ah(), 0);
    machine->fillBlock(blockB, 1024, 0x22);
    machine->fillBlock(blockB, 512, 0x11);
    check("02h data in order", machine->compareBlockWords(blockA, blockB, 0x8000), 0x8000);

    prepareBlocks(0, 0);
    machine->fillBlock(blockB, 768, 0x22);
    machine->fillBlock(blockB, 256, 0);
    check("02h at ES:BX offset 100h", disk(0x02, 0x80, 0, 0, 2, 1, blockA, 0x100, regs), 1);
    check("02h data at the offset", machine->compareBlockWords(blockA, blockB, 0x8000), 0x8000);

    // The script finds 100h bytes of 5Ah and 100h of 00h in sector 104 of drive 81h.
    prepareBlocks(0x200, 0);
    check("03h writes from ES:BX offset 100h", disk(0x03, 0x81, 1, 2, 3, 1, blockA, 0x100, regs), 1);

    check("02h on a missing drive fails", disk(0x02, 0x82, 0, 0, 1, 1, blockA, 0, regs), 0);
    check("02h failure has a status", regs.ah() != 0, 1);
}

// The INT 13h vector at 0000:004Ch, as offset and segment in one dword.
uint32_t int13Vector() {
    uint32_t vector;
    asm volatile("mov %w1, %%fs\n\tmovl %%fs:0x4C, %0" : "=r"(vector) : "r"(uint16_t(0)) : "memory");
    return vector;
}

void setInt13Vector(uint32_t vector) {
    asm volatile("pushfl\n\tcli\n\tmov %w1, %%fs\n\tmovl %0, %%fs:0x4C\n\tpopfl"
                 :
                 : "r"(vector), "r"(uint16_t(0))
                 : "memory");
}

}  // namespace

// tests/dos/clobbering_int13.S
extern "C" void clobberingInt13();
extern "C" uint32_t previousInt13;

namespace {

// The same calls again with a BIOS that spoils every register it should keep.
void checkDiskCallsWithClobberingBios() {
    previousInt13 = int13Vector();
    uint32_t hook = (uint32_t(dos::codeSegment()) << 16) | dos::nearOffset(reinterpret_cast<const void*>(&clobberingInt13));
    setInt13Vector(hook);
    checkPrefix = "clobbering BIOS: ";
    checkDiskCalls();
    uint32_t ebp, esp, flags;
    uint16_t ds, es;
    asm volatile("movl %%ebp, %0\n\tmovl %%esp, %1\n\tpushfl\n\tpopl %2\n\tmov %%ds, %3\n\tmov %%es, %4"
                 : "=r"(ebp), "=r"(esp), "=r"(flags), "=r"(ds), "=r"(es));
    check("upper half of EBP kept", ebp >> 16, 0);
    check("upper half of ESP kept", esp >> 16, 0);
    check("direction flag kept clear", (flags >> 10) & 1, 0);
    check("DS kept", ds, dos::codeSegment());
    check("ES kept", es, dos::codeSegment());
    checkPrefix = "";
    setInt13Vector(previousInt13);
}

void checkDisks() {
    checkDiskCalls();
    checkDiskCallsWithClobberingBios();
    check("free block A", machine->dosFree(blockA), 1);
    check("free block B", machine->dosFree(blockB), 1);
    // No memory control block stands before the PSP's second paragraph.
    check("free of a segment that is no block refused", machine->dosFree(uint16_t(dos::codeSegment() + 1)), 0);
}

}  // namespace

// The flags DOS started the program with, kept by entry.S.
extern "C" uint16_t startFlags;

namespace {

// The start-up's processor test leaves the flags as DOS gave them, with NT clear.
void checkStartFlags(uint32_t flags) {
    check("nested task flag clear at start", (flags >> 14) & 1, 0);
    check("I/O privilege level as DOS gave it", (flags >> 12) & 3, (startFlags >> 12) & 3u);
}

void checkFiles() {
    uint16_t handle = 0;
    check("create UNIT.LOG", machine->createFile("UNIT.LOG", handle), 0);
    const char line[] = "written through handle functions\r\n";
    check("write", machine->writeFile(handle, line, uint16_t(sizeof line - 1)), 0);
    check("write of nothing", machine->writeFile(handle, line, 0), 0);
    check("close", machine->closeFile(handle), 0);
    check("write to a closed handle", machine->writeFile(handle, line, 4), 6);
    check("close of a closed handle", machine->closeFile(handle), 6);
    check("create in a missing folder", machine->createFile("NOSUCH\\UNIT.LOG", handle), 3);

    static char chunk[8192];
    check("create on the floppy", machine->createFile("A:\\FULL.DAT", handle), 0);
    uint16_t result = 0;
    for (int i = 0; i < 40 && result == 0; ++i) result = machine->writeFile(handle, chunk, sizeof chunk);
    check("short write on a full disk", result, dos::diskWriteError);
    machine->closeFile(handle);
}

void checkAddresses() {
    uint16_t segment = 1;
    uint16_t offset = 0;
    machine->codeAddress(reinterpret_cast<const void*>(&checkAddresses), segment, offset);
    check("error address segment", segment, 0);
    check("error address offset", offset, dos::nearOffset(reinterpret_cast<const void*>(&checkAddresses)));
    const char direct[] = "ok direct console output\r\n";
    for (const char* p = direct; *p != '\0'; ++p) machine->directConsoleOutput(*p);
}

void exitProcedure() { write("exit procedure ran\r\n"); }

}  // namespace

extern "C" [[noreturn]] void dosMain(uint32_t loadSegment) {
    uint32_t startFlags;
    asm volatile("pushfl\n\tpopl %0" : "=r"(startFlags));
    dos::DosMachine dosMachine{uint16_t(loadSegment), 2};
    machine = &dosMachine;
    pc::useMachine(dosMachine);
    checkStartFlags(startFlags);
    checkDivision();
    checkMemory();
    checkTicks();
    checkDisks();
    checkFiles();
    checkAddresses();
    dos::installCtrlBreakHandler();
    rt::exitState().exitProc = exitProcedure;
    write("raising INT 23h\r\n");
    asm volatile("int $0x23");
    write("FAIL INT 23h returned\r\n");
    rt::halt(1);
}
