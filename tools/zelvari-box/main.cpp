// zelvari-box: inspects, checks, repairs and edits box files from the command line.
//
// dump and check read the data file directly (no lock, no change to any file), so they work on
// the boxes of a running application. put, delete and compact open the box as the application
// opens the boxes only it holds: they take its lock, recover past damage (keeping the damaged
// bytes beside the file), salvage an unreadable file and write frames. salvage writes a box again
// from every readable frame of its data file and of the bytes set aside for it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "boxstore/error.h"
#include "boxstore/scan.h"
#include "boxstore/store.h"
#include "json_values.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
//
#include <shellapi.h>
#endif

namespace {

using boxstore::BoxError;
using boxstore::Key;
using zelvaribox::Json;

// Sorts the command line into positional words and flags, checks the word count for the command,
// then hands over to one of two paths. scanCommand serves dump and check from a scan of the data
// file and never opens the box. writeCommand serves put, delete, compact and salvage through a
// Store, after its key and JSON have been checked. Both return the exit status that main passes
// on, and the two use 1 and 2 differently. Results go to standard output and complaints to
// standard error, so the output of dump can be piped.
constexpr int kUsage = 64;

// The exit statuses and tagged forms promised here are carried out by scanCommand, writeCommand
// and the JSON conversions, so a change there needs one here. The raw literal ends at the first
// closing parenthesis directly followed by a double quote; that pair must not appear in the text.
const char* const kHelp =
    R"(zelvari-box: inspect, check, repair and edit the box files of Zelvari Software.

Usage:
  zelvari-box dump    DIR BOX           entries in key order, one JSON line each; never writes
  zelvari-box check   DIR BOX           frames, live entries, dead frames and bytes of the file,
                                        and every damaged range (offset, length)
  zelvari-box put     DIR BOX KEY JSON  [--int-key]   put the value JSON under KEY
  zelvari-box delete  DIR BOX KEY       [--int-key]   delete the entry under KEY
  zelvari-box compact DIR BOX           rewrite the data file with only its live frames
  zelvari-box salvage DIR BOX           rewrite the data file from every readable frame of it and
                                        of the files set aside for the box (BOX.cella.damaged-*)
  zelvari-box --help

DIR is the store directory, BOX the box name as the application spells it (programBox); the data
file is DIR/<box name in lower case>.cella. KEY is a text key, or with --int-key an integer key
from 0 to 4294967295.

dump and check read the data file without taking the box's lock and change no file, so they can
look at the boxes of a running application. put, delete, compact and salvage fail while the
application has the box open. A link where a box file should be is never followed: every command
refuses it, naming it.

put, delete and compact open the box as the application opens the boxes only it holds: past a
damaged frame they look for the next valid one and keep every valid frame after it; a file with a
frame that cannot be read (unknown value tag, count past the frame's end) is salvaged the same way.
Whatever an open removes is kept first beside the data file (BOX.cella.damaged-TIME for damaged
bytes, BOX.cella.salvaged-TIME for the whole unreadable file), and a line "Recovering corrupted
box ..." names the offsets, the bytes, that file and the entries kept.

salvage replays every readable frame of the data file and then of each BOX.cella.damaged-* file,
oldest first, as if the set-aside bytes still followed the data file (their frames win over the
data file's), and writes the live entries as the new data file; each set-aside file it read is
renamed BOX.cella.salvaged-* so that a second salvage does not lay it over later changes again.
Run it before the box is written again if the set-aside entries are wanted as they were.

dump prints {"key":K,"value":V} per live entry. K is a JSON string for a text key and a number
for an integer key. V is null, a number, a boolean, a text, an array for every kind of list, or
an object for a map whose keys are distinct texts not beginning with "$" (members in stored
order). Values that plain JSON cannot carry are written in these tagged forms:
  {"$double":"NaN"}, {"$double":"Infinity"}, {"$double":"-Infinity"}   non-finite numbers
  {"$date":MS}                 date and time: milliseconds since 1970-01-01 (tag 16)
  {"$date":MS,"$utc":BOOL}     date and time with zone (tag 18)
  {"$bigint":"DIGITS"}         big integer as decimal text (tag 17)
  {"$map":[[K,V],...]}         map with keys other than distinct plain texts (tag 11)
  {"$refs":{"box":NAME,"keys":[K,...]}}   references to entries of another box (tag 12)
Byte lists and typed lists (tags 5 to 9) are plain arrays.

put reads plain JSON: null, true/false, texts; numbers without fraction or exponent are stored
as integers (tag 1), other numbers as floating-point (tag 2); arrays as lists (tag 10); objects
as maps (tag 11) keeping their member order. Tagged forms are not interpreted by put.

Tag 12 (references) is stored as: the other box's name (4-byte byte count, UTF-8), a 4-byte
count n, then n keys each written as in a frame (key type byte 0 and 4 bytes, or key type byte 1,
a length byte and UTF-8).

Exit status:
  dump:        0 intact, 1 damaged (the offset of the first damage is printed; dump prints the
               entries an open that cuts there would keep), 2 unreadable (missing file, a link,
               or a frame that cannot be read)
  check:       0 intact, 1 damaged (every range printed), 2 unreadable (missing file, a link, or
               a frame that cannot be read: each is printed as a range too)
  put, delete, compact, salvage: 0 done, 1 failed (missing directory, a link, box open in the
               application, malformed JSON, key out of range)
  64 for a wrong command line.
)";

// The bytes go through a u8string so that the path is read as UTF-8 on every system. With the
// error code overload a missing path or a failed lookup gives false instead of an exception. A
// link that leads to a directory counts as one, since is_directory follows links.
bool isDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(
        std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
}

// The command line in UTF-8, the encoding the store takes paths in. On Windows argv holds it in
// the system's code page, which cannot hold every folder name, so it is taken from the wide one.
std::vector<std::string> arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> out;
    // If the split fails, wide is null and the list stays empty; main then finds no command and
    // ends with the usage message.
    for (int i = 0; wide && i < n; ++i) {
        // The length counts the terminating NUL because -1 is passed as the input length: "dump"
        // gives 5 and a string of 4. The second call writes that NUL onto the string's own
        // terminator. An empty argument gives 1 and is still pushed as an empty text, so the words
        // after it keep their positions.
        const int len = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string a(static_cast<std::size_t>(len > 0 ? len - 1 : 0), '\0');
        if (len > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, a.data(), len, nullptr, nullptr);
        out.push_back(std::move(a));
    }
    // The pointers and their texts are one block, freed by this single call; the list holds its
    // own converted copies.
    if (wide) LocalFree(wide);
    return out;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

// Returns the status so that a caller can report and leave in one statement.
int usage(const std::string& problem) {
    std::cerr << "zelvari-box: " << problem << "\nRun zelvari-box --help for the usage.\n";
    return kUsage;
}

// Status 1 suits only the writing commands: for dump and check 1 means damage, so scanCommand
// reports a missing directory itself with 2.
int failure(const std::string& message) {
    std::cerr << "zelvari-box: " << message << "\n";
    return 1;
}

// positional holds the command first, then DIR, BOX, KEY and JSON as far as the command takes
// them. The flags may stand anywhere between them.
struct Args {
    std::vector<std::string> positional;
    bool intKey = false;
    bool help = false;
};

// Indent -1 keeps the whole value on one line, and line breaks inside texts come out escaped, so
// one entry of a dump is exactly one line. Characters outside ASCII are written as they are.
std::string dumpJson(const Json& j) {
    // Texts that are not valid UTF-8 are shown with replacement characters rather than failing.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Turns KEY into a text key, or with isInt into an integer key. On false, problem holds the
// message and key is left as it was. Without isInt the text "12" stays a text key, distinct from
// the integer key 12.
bool parseKey(const std::string& text, bool isInt, Key* key, std::string* problem) {
    if (!isInt) {
        *key = Key(text);
        return true;
    }
    // strtoull would accept leading spaces and a sign, and turn "-1" into a huge number, so only
    // digits pass. Ten digits are enough for the largest key and cannot overflow 64 bits. Leading
    // zeros count toward the ten: "007" is key 7, but eleven digits are refused whatever their
    // value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 10) {
        *problem = "integer key must be a whole number from 0 to 4294967295: " + text;
        return false;
    }
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    // Ten digits still reach past 32 bits: 4294967296 passes the check above, and the cast below
    // would make it key 0.
    if (v > 4294967295ULL) {
        *problem = "integer key must be a whole number from 0 to 4294967295: " + text;
        return false;
    }
    *key = Key(static_cast<std::uint32_t>(v));
    return true;
}

// The hint depends on the wording of the store's message: if "another process" no longer occurs in
// it, the message is still shown but without the advice.
std::string explain(const BoxError& e) {
    std::string text = e.what();
    if (text.find("another process") != std::string::npos) {
        text += " Close the application (or the other program using it) and try again.";
    }
    return text;
}

int scanCommand(const std::string& command, const std::string& dir, const std::string& box) {
    if (!isDirectory(dir)) {
        std::cerr << "zelvari-box: no such directory: " << dir << "\n";
        return 2;
    }
    // The Store serves here only to turn the box name into its file path; no box is opened through
    // it.
    const std::string path = boxstore::Store(dir).dataFilePath(box);
    boxstore::ScanResult scan;
    try {
        scan = boxstore::scanDataFile(path, command == "check");
    } catch (const BoxError& e) {
        // check also puts the verdict on standard output, where its report goes; dump keeps
        // standard output to entries alone.
        if (command == "check") std::cout << "unreadable: " << e.what() << "\n";
        std::cerr << "zelvari-box: " << path << " is unreadable: " << e.what() << "\n";
        return 2;
    }
    if (command == "dump") {
        for (const auto& entry : scan.live) {
            Json line = Json::object();
            line["key"] = zelvaribox::toJson(entry.key);
            line["value"] = zelvaribox::toJson(entry.value);
            std::cout << dumpJson(line) << "\n";
        }
        // Flushed first so that the entries come before the damage message when both streams lead
        // to the same place.
        std::cout.flush();
        if (scan.damageAt) {
            // The count runs from the first damage to the end of the file: damage at 940 in a file
            // of 1000 bytes is told as 60 bytes.
            std::cerr << "zelvari-box: damaged tail at offset " << *scan.damageAt
                      << ": an open would cut the file there (" << scan.bytes - *scan.damageAt
                      << " bytes)\n";
            return 1;
        }
        return 0;
    }
    std::cout << "file: " << path << "\n"
              << "frames: " << scan.frames << "\n"
              << "live entries: " << scan.live.size() << "\n"
              << "dead frames: " << scan.deadFrames << "\n"
              << "bytes: " << scan.bytes << "\n";
    // One unreadable range is enough to set this for good, and the status is chosen only after
    // every range has been printed.
    bool unreadable = false;
    for (const boxstore::DamagedRange& r : scan.damaged) {
        unreadable = unreadable || r.unreadable;
        std::cout << (r.unreadable ? "unreadable frame at offset " : "damaged at offset ")
                  << r.offset << ", " << r.length << " bytes\n";
    }
    // Tested before plain damage, so a file with both kinds of range ends with 2, not 1.
    if (unreadable) {
        std::cout << "unreadable: " << scan.firstUnreadable << "\n";
        return 2;
    }
    if (!scan.damaged.empty()) {
        std::cout << "damaged: " << scan.damaged.size()
                  << (scan.damaged.size() == 1 ? " range" : " ranges") << "\n";
        return 1;
    }
    std::cout << "intact\n";
    return 0;
}

// Relies on main having checked the word count: p[3] and p[4] are read without a test of their
// own. Key and JSON are checked before the store is touched, because opening a box can already
// change its files through recovery; a mistyped argument therefore leaves them alone.
int writeCommand(const std::string& command, const Args& args) {
    const auto& p = args.positional;
    const std::string& dir = p[1];
    const std::string& boxName = p[2];
    if (!isDirectory(dir)) return failure("no such directory: " + dir);

    // Placeholder for the commands without a KEY; put and delete replace it before use.
    Key key(0u);
    boxstore::Value value;
    if (command == "put" || command == "delete") {
        std::string problem;
        if (!parseKey(p[3], args.intKey, &key, &problem)) return failure(problem);
    }
    if (command == "put") {
        try {
            // The argument must be complete JSON, so a text needs its own double quotes: a bare
            // abc is malformed, while "abc" in quotes is a text.
            value = zelvaribox::fromJson(Json::parse(p[4]));
        } catch (const Json::parse_error& e) {
            return failure(std::string("malformed JSON: ") + e.what());
        }
    }

    try {
        boxstore::Store store(dir);
        if (command == "salvage") {
            // Works from the box name and returns before the open below, so the recovery options
            // there do not apply to it.
            store.salvage(boxName);  // its line on standard output tells what came back
            return 0;
        }
        // As the application opens the boxes only it holds: nothing more is dropped than the
        // damage itself.
        boxstore::Box& box =
            store.open(boxName, {boxstore::OnDamage::SkipPast, boxstore::OnUnreadable::Salvage});
        if (command == "put") {
            box.put(key, value);
        } else if (command == "delete") {
            // A missing key is told on standard error but is no failure: the box is closed as
            // usual and the status is 0.
            if (!box.contains(key)) {
                std::cerr << "zelvari-box: no entry under key " << dumpJson(zelvaribox::toJson(key))
                          << "; nothing deleted\n";
            } else {
                box.remove(key);
            }
        } else {
            // Taken after the open, so anything recovery removed is already gone from this size;
            // the two figures show what compacting alone saved.
            const auto before = box.fileSize();
            box.compact();
            std::cout << "compacted " << box.name() << ": " << before << " -> " << box.fileSize()
                      << " bytes\n";
        }
        // Closed inside the try block so that a BoxError raised here is reported with status 1
        // like one from the edit itself.
        box.close();
    } catch (const BoxError& e) {
        return failure(explain(e));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    const std::vector<std::string> argList = arguments(argc, argv);
    // Starts at 1 to skip the program's own name. An unknown option ends the run at once, even if
    // --help came before it.
    for (std::size_t i = 1; i < argList.size(); ++i) {
        const std::string& a = argList[i];
        if (a == "--int-key") {
            args.intKey = true;
        } else if (a == "--help" || a == "-h" || a == "help") {
            args.help = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            // Only words with two dashes are taken as options, so a negative number can be given
            // as JSON: put DIR BOX KEY -5 keeps "-5" as a positional word.
            return usage("unknown option " + a);
        } else {
            args.positional.push_back(a);
        }
    }
    if (args.help) {
        std::cout << kHelp;
        return 0;
    }
    if (args.positional.empty()) return usage("no command given");

    const std::string& command = args.positional[0];
    const std::size_t n = args.positional.size();
    // Demands the exact number of words, the command included: 3 for dump DIR BOX. It has printed
    // the message itself when it returns false, so callers just return kUsage.
    auto want = [&](std::size_t count, const char* shape) -> bool {
        if (n == count) return true;
        usage(std::string("usage: zelvari-box ") + shape);
        return false;
    };
    if (command == "dump" || command == "check") {
        if (!want(3, (command + " DIR BOX").c_str())) return kUsage;
        // Refused rather than ignored, since these commands take no KEY that the flag could
        // describe.
        if (args.intKey) return usage("--int-key does not apply to " + command);
        return scanCommand(command, args.positional[1], args.positional[2]);
    }
    if (command == "put") {
        if (!want(5, "put DIR BOX KEY JSON [--int-key]")) return kUsage;
        return writeCommand(command, args);
    }
    if (command == "delete") {
        if (!want(4, "delete DIR BOX KEY [--int-key]")) return kUsage;
        return writeCommand(command, args);
    }
    if (command == "compact" || command == "salvage") {
        if (!want(3, (command + " DIR BOX").c_str())) return kUsage;
        if (args.intKey) return usage("--int-key does not apply to " + command);
        return writeCommand(command, args);
    }
    return usage("unknown command " + command);
}
