#pragma once
// What the store does with a damaged or unreadable data file, and how it tells its owner.
//
// Nothing is lost in silence: every byte an open removes from a data file is first kept in a file
// beside it, NAME.cella.damaged-TIME (TIME in UTC, YYYYMMDD-HHMMSS; a name already taken gets
// "-2", "-3" … and is never overwritten), and the open hands a RecoveryNote to the store's
// reporter. When the bytes cannot be kept, the open fails (BoxError) and changes nothing.
//
// Damage is a frame whose length or checksum does not hold, or one that the file ends inside (a
// torn tail). An unreadable frame is one whose checksum holds but whose key or value cannot be
// read (an unknown value tag, a count past the frame's end): not damage from a torn write, but
// bytes this reader does not understand.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace boxstore {

// What an open does at the first damaged frame.
enum class OnDamage {
    // Cut the file there: every later frame is set aside with the damage. For boxes whose
    // content can be fetched again (a download refills them).
    Cut,
    // Look for the next frame whose length and checksum hold (trying every offset, as LevelDB's
    // log reader skips a bad block) and replay every valid frame after the damage: only the
    // damaged bytes are set aside, and the data file is written again with the live entries.
    // For boxes only this computer holds.
    SkipPast,
};

// What an open does with a data file that holds an unreadable frame.
enum class OnUnreadable {
    Fail,      // the open fails with BoxUnreadable and changes nothing
    SetAside,  // the whole file is set aside (NAME.cella.damaged-TIME) and the box opens empty
    // The box is written again from every readable frame (damage skipped as by SkipPast), and
    // the whole file as it was is kept as NAME.cella.salvaged-TIME.
    Salvage,
};

struct OpenOptions {
    OnDamage onDamage = OnDamage::Cut;
    OnUnreadable onUnreadable = OnUnreadable::Fail;
};

// A run of bytes of a data file that no valid frame covers.
struct DamagedRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool unreadable = false;  // one frame whose checksum holds but which cannot be read
};

struct RecoveryNote {
    enum class Action {
        CutTail,        // OnDamage::Cut: the file was cut at the first damage
        SkippedDamage,  // OnDamage::SkipPast: the damaged bytes were dropped, the rest kept
        SetAside,       // OnUnreadable::SetAside: the whole file set aside, the box empty
        Salvaged,       // OnUnreadable::Salvage, or a salvage() call
    };
    Action action = Action::CutTail;
    std::string box;                    // lower-cased name
    std::string dataPath;               // the data file
    std::vector<DamagedRange> damaged;  // in the file as it was, in file order
    std::uint64_t fileBytes = 0;        // size of the file as it was
    std::uint64_t removedBytes = 0;     // bytes no longer in the data file
    std::string keptAt;                 // the file that keeps them (or the whole old file)
    std::size_t entriesKept = 0;        // live entries of the box now
    // Entries whose last change lay in the damage, where the damaged bytes still showed which
    // key they changed: a put whose key is not in the box now is lost; a change whose key is
    // in the box now (with an earlier value, or back after a deletion) is stale.
    std::size_t entriesLost = 0;
    std::size_t entriesStale = 0;
    // Damaged bytes in which no frame could be told apart: how many entries they held, if any,
    // is unknown.
    std::uint64_t unknownBytes = 0;
    std::string reason;  // why the file could not be read (SetAside, Salvaged); empty otherwise

    // True when every damaged byte was told apart, so that kept + lost is the whole box.
    bool complete() const { return unknownBytes == 0; }
    // The console line: starts "Recovering corrupted box NAME:" and names the offsets, the
    // bytes removed, the file that keeps them and the entries kept.
    std::string line() const;
};

// Told of every recovery, once per open that recovered, before the open returns. It runs inside
// the open: it may record the note but must not open boxes of the same store.
using RecoveryReporter = std::function<void(const RecoveryNote&)>;

// The store's default reporter: RecoveryNote::line() on standard output, flushed at once.
void printRecoveryNote(const RecoveryNote& note);

}  // namespace boxstore
