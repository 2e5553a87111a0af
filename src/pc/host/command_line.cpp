// The host edition's command line: the disks and the make-up of the stand-in PC.
#include "pc/host/command_line.h"

#include "pc/host/dos_memory.h"
#include "pc/host/option_numbers.h"
#include "pc/host/tick_clock.h"
#include "version.h"

namespace host {

// Turns the arguments into a HostOptions record and an action, and holds the usage, version and
// help texts. parseCommandLine splits an option at its first '=' and passes it to Parser, which
// finds the name in a table and calls the handler listed there. The handler checks the value and
// writes the result straight into the caller's options; a failure travels back as false with the
// message in the caller's string. Options may come before the disks, so the drive numbers they
// name are gathered in driveUses and compared with the disk count only after the last argument.
const char usageLine[] = "usage: vantrel [OPTION]... DISK [DISK [DISK [DISK]]]";

// The features this build has, each with + when it is compiled in, - when not.
#if defined(VANTREL_HAVE_NBD) && VANTREL_HAVE_NBD
#define VANTREL_FEATURE_NBD "+nbd"
#else
#define VANTREL_FEATURE_NBD "-nbd"
#endif

const char versionText[] =
    "vantrel " VANTREL_VERSION "\n"
    "Features: " VANTREL_FEATURE_NBD "\n";

// The ranges and defaults in this text are typed by hand; the handlers below and the initial
// values in HostOptions hold the ones that count, so a changed limit has to be changed in both
// places.
const char* helpText() {
    return "usage: vantrel [OPTION]... DISK [DISK [DISK [DISK]]]\n"
           "Runs Vantrel on a stand-in PC whose fixed disks 0..3 (BIOS 80h..83h) are the\n"
           "image files, block devices or NBD exports (nbd://, nbds://, nbd+unix:// URIs)\n"
           "named, in order.\n"
           "\n"
           "  --geometry=N:C/H/S       standard geometry of drive N (C 1..1024, H 0..256, S 0..63)\n"
           "  --no-ebios               the BIOS has no INT 13h extensions\n"
           "  --ebios=VV/BBBB[/SS]     extensions version and API bitmap in hex (default 21/0001),\n"
           "                           and the bytes function 48h fills: 1A, or 1E with the\n"
           "                           device table pointer (default 1E from version 30 on)\n"
           "  --sector-size=N:BYTES    bytes per sector that function 48h reports for drive N\n"
           "  --edd-geometry=N:H/S     heads (1..255) and sectors per track (1..63) that\n"
           "                           function 48h reports for drive N (default 16/63)\n"
           "  --fault=N:OP:FIRST[-LAST]:STATUS\n"
           "                           transfers on drive N touching sectors FIRST..LAST fail\n"
           "                           with STATUS (decimal or 0x hex), or come back short or\n"
           "                           corrupt; OP is read, write or stdread (function 02h only)\n"
           "  --fault=N:params:STATUS  function 08h fails on drive N with STATUS\n"
           "  --fault=N:edd:STATUS     function 48h fails on drive N with STATUS\n"
           "  --memory=K               DOS grants at most K blocks of 64 KB (0..14, default 8)\n"
           "  --refuse-free            DOS refuses every release of memory\n"
           "  --clock=START:STEP       the tick count reads START, then grows by STEP a read\n"
           "  --nbd-timeout=SECONDS    an NBD request or connection without an answer for\n"
           "                           SECONDS fails (1..3600, default 30); the transfer then\n"
           "                           fails with status 80h (time out), as for a lost\n"
           "                           connection; an error the server answers is 20h\n"
           "                           (controller failure), a read-only export 03h\n"
           "  --help                   show this text\n"
           "  --version                show the version and the features of this build\n";
}

namespace {

// One option being parsed: its whole text for messages, its value after '='.
struct Option {
    std::string text;
    std::string name;
    std::string value;
    bool hasValue;
};

// A drive number an option named, checked once the disks are known.
struct DriveUse {
    std::string option;
    uint8_t drive;
};

// Both references point at the caller's objects, so options handled before a failing one have
// already changed the caller's record when false comes back.
struct Parser {
    HostOptions& options;
    std::string& error;
    std::vector<DriveUse> driveUses;

    // Returns false so that a handler can set the message and leave in one statement.
    bool fail(const Option& o, const std::string& why) {
        error = o.text + ": " + why;
        return false;
    }

    // Checks only against the four possible drives. Whether a disk was named for this one is
    // unknown until all arguments are read, so the use is noted with the option's text for the
    // later message.
    bool driveNumber(const Option& o, const std::string& text, uint8_t& drive) {
        uint64_t n;
        if (!parseDecimal(text, maxDisks - 1, n)) return fail(o, "the drive must be 0..3");
        drive = uint8_t(n);
        driveUses.push_back({o.text, drive});
        return true;
    }

    bool geometry(const Option& o) {
        // For 0:1024/256/63 the splits give drive 0 and chs 1024/256/63, then c 1024 and hs
        // 256/63, then h 256 and s 63.
        std::string drive, chs, c, hs, h, s;
        if (!splitAt(o.value, ':', drive, chs) || !splitAt(chs, '/', c, hs) || !splitAt(hs, '/', h, s))
            return fail(o, "expected N:C/H/S");
        uint8_t n = 0;
        if (!driveNumber(o, drive, n)) return false;
        uint64_t cylinders, heads, sectors;
        if (!parseDecimal(c, 1024, cylinders) || cylinders == 0) return fail(o, "cylinders must be 1..1024");
        if (!parseDecimal(h, 256, heads)) return fail(o, "heads must be 0..256");
        if (!parseDecimal(s, 63, sectors)) return fail(o, "sectors per track must be 0..63");
        ChsGeometry g;
        // The limits checked above make these casts lossless; heads needs 16 bits because 256 is
        // allowed.
        g.cylinders = uint16_t(cylinders);
        g.heads = uint16_t(heads);
        g.sectors = uint8_t(sectors);
        options.geometry[n] = g;
        return true;
    }

    bool ebios(const Option& o) {
        std::string vv, rest, bbbb, ss;
        uint64_t version, bitmap, size = 0;
        if (!splitAt(o.value, '/', vv, rest)) return fail(o, "expected VV/BBBB[/SS] in hex");
        // The size part is optional: for 21/0001 this split fails and the whole rest is the
        // bitmap, while 30/0001/1A yields all three parts.
        bool sizeGiven = splitAt(rest, '/', bbbb, ss);
        if (!sizeGiven) bbbb = rest;
        if (!parseHex(vv, 2, version) || !parseHex(bbbb, 4, bitmap) || (!ss.empty() && !parseHex(ss, 2, size)))
            return fail(o, "expected VV/BBBB[/SS] in hex");
        // An empty size after the second slash passes the hex test with size still 0 and is
        // refused here. Without a second slash the 0 is kept, which leaves the size to the
        // version.
        if (sizeGiven && size != 0x1A && size != 0x1E) return fail(o, "function 48h fills 1A or 1E bytes");
        // Turns the extensions back on after an earlier --no-ebios; of the two options, the later
        // one wins.
        options.extensions = true;
        options.ebiosVersion = uint8_t(version);
        options.ebiosApiBitmap = uint16_t(bitmap);
        options.eddResultSize = uint8_t(size);
        return true;
    }

    bool eddGeometry(const Option& o) {
        std::string drive, hs, h, s;
        if (!splitAt(o.value, ':', drive, hs) || !splitAt(hs, '/', h, s)) return fail(o, "expected N:H/S");
        uint8_t n = 0;
        if (!driveNumber(o, drive, n)) return false;
        uint64_t heads, sectors;
        if (!parseDecimal(h, 255, heads) || heads == 0) return fail(o, "heads must be 1..255");
        if (!parseDecimal(s, 63, sectors) || sectors == 0) return fail(o, "sectors per track must be 1..63");
        options.eddGeometry[n] = EddShape{uint32_t(heads), uint32_t(sectors)};
        return true;
    }

    bool sectorSize(const Option& o) {
        std::string drive, bytes;
        if (!splitAt(o.value, ':', drive, bytes)) return fail(o, "expected N:BYTES");
        uint8_t n = 0;
        if (!driveNumber(o, drive, n)) return false;
        uint64_t size;
        // Zero is accepted and stored as a set value, which is not the same as leaving the option
        // out: then the optional stays empty and the disk's own size counts.
        if (!parseDecimal(bytes, 0xFFFF, size)) return fail(o, "the bytes per sector must be 0..65535");
        options.sectorSize[n] = uint16_t(size);
        return true;
    }

    bool fault(const Option& o) {
        Fault f;
        std::string reason;
        if (!parseFault(o.value, f, reason)) return fail(o, reason);
        // parseFault reads the drive number itself, so driveNumber is not called and the use must
        // be noted here for the final check to see it.
        driveUses.push_back({o.text, f.drive});
        // Faults add up in command-line order, whereas repeating an option such as --geometry for
        // the same drive replaces the earlier value.
        options.faults.push_back(f);
        return true;
    }

    bool memory(const Option& o) {
        uint64_t k;
        if (!parseDecimal(o.value, maxBlocks, k)) return fail(o, "the number of blocks must be 0..14");
        options.memoryBlocks = uint32_t(k);
        return true;
    }

    bool clock(const Option& o) {
        std::string start, step;
        uint64_t a, b;
        // Both numbers stay below one day of ticks, so START plus one STEP is at most 3146078 and
        // fits 32 bits easily.
        if (!splitAt(o.value, ':', start, step) || !parseDecimal(start, ticksPerDay - 1, a) ||
            !parseDecimal(step, ticksPerDay - 1, b))
            return fail(o, "expected START:STEP, each 0..1573039");
        options.clockScripted = true;
        options.clockStart = uint32_t(a);
        options.clockStep = uint32_t(b);
        return true;
    }

    bool nbdTimeout(const Option& o) {
        uint64_t seconds;
        if (!parseDecimal(o.value, 3600, seconds) || seconds == 0) return fail(o, "the seconds must be 1..3600");
        options.nbdTimeoutSeconds = uint32_t(seconds);
        return true;
    }

    // Handles one option; false with the error set.
    bool option(const Option& o, CommandAction& action) {
        typedef bool (Parser::*Handler)(const Option&);
        static const struct {
            const char* name;
            Handler handler;  // null: a flag without a value
        } known[] = {{"--geometry", &Parser::geometry}, {"--ebios", &Parser::ebios},
                      {"--sector-size", &Parser::sectorSize}, {"--edd-geometry", &Parser::eddGeometry},
                      {"--fault", &Parser::fault},
                      {"--memory", &Parser::memory}, {"--clock", &Parser::clock},
                      {"--nbd-timeout", &Parser::nbdTimeout},
                      {"--no-ebios", nullptr}, {"--refuse-free", nullptr},
                      {"--help", nullptr}, {"--version", nullptr}};
        for (const auto& v : known) {
            if (o.name != v.name) continue;
            // Handlers can rely on a value that is not empty: --memory and --memory= both stop
            // here.
            if (v.handler != nullptr) {
                if (!o.hasValue || o.value.empty()) return fail(o, "needs a value");
                return (this->*v.handler)(o);
            }
            if (o.hasValue) return fail(o, "takes no value");
            // Flags are told apart by name a second time. A new flag needs its row in the table
            // and a line here; with the row alone it would be accepted and do nothing.
            if (o.name == "--no-ebios") options.extensions = false;
            if (o.name == "--refuse-free") options.refuseFree = true;
            if (o.name == "--help") action = CommandAction::help;
            if (o.name == "--version") action = CommandAction::version;
            return true;
        }
        error = "unknown option '" + o.name + "'";
        return false;
    }
};

Option splitOption(const std::string& arg) {
    Option o;
    o.text = arg;
    // Only the first '=' divides, so later ones stay in the value. Without any, eq is npos and
    // substr takes the whole argument as the name.
    size_t eq = arg.find('=');
    o.hasValue = eq != std::string::npos;
    o.name = arg.substr(0, eq);
    if (o.hasValue) o.value = arg.substr(eq + 1);
    return o;
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& args, HostOptions& options, CommandAction& action,
                      std::string& error) {
    // Starts from the defaults, so nothing from an earlier use of the record, such as its disks or
    // faults, carries over.
    options = HostOptions();
    action = CommandAction::run;
    Parser parser{options, error, {}};
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // Only the first -- ends the options; a second one is taken as a disk name. So is a lone
        // -, because an option must be longer than one character.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (!parser.option(splitOption(arg), action)) return false;
            // --help and --version answer at once, whatever follows.
            if (action != CommandAction::run) return true;
        } else {
            options.disks.push_back(arg);
        }
    }
    if (options.disks.empty()) {
        error = "no DISK given";
        return false;
    }
    if (options.disks.size() > maxDisks) {
        error = "more than four DISKs given";
        return false;
    }
    // With two disks named, drives 0 and 1 exist, so --sector-size=2:512 fails here as 2 >= 2. The
    // first such option in command-line order is the one reported.
    for (const DriveUse& use : parser.driveUses) {
        if (use.drive >= options.disks.size()) {
            error = use.option + ": there is no drive " + std::to_string(use.drive);
            return false;
        }
    }
    return true;
}

}  // namespace host
