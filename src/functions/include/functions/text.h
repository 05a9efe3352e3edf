#pragma once
// Text functions every screen and document uses.

#include <boxstore/box.h>

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Display label of a section code: "minor" -> "Minor", "premier" -> "Premier", "subjunior" ->
// "Sub Junior", "junior" -> "Junior", "senior" -> "Senior"; any other text (other letter cases
// included) -> "Unknown".
QString getSection(const QString& code);

// The first character in upper case, the rest unchanged. The empty text stays empty.
QString capitalize(const QString& text);

// Texts of at most 30 UTF-16 code units unchanged; longer ones cut to their first 15 code units
// followed by "..." (18 in all).
QString smallSentence(const QString& text);

// The "name" of the record stored under `key` in `box`. An absent key, or a key that is not in
// the box, gives "Unknown". A record that exists but is not a map, or has no text under "name",
// throws RecordError.
QString getName(const boxstore::Box& box, const std::optional<QString>& key);

// The same with the key as a record field gives it (participation["studentid"]): a missing field
// (nullptr) or a null value is an absent key; a value that is not a text names no record.
QString getName(const boxstore::Box& box, const boxstore::Value* key);

// getName() for screens and documents, which must carry on past a record they cannot read: such
// a record gives "Unknown" and is noted once through noteSkippedRecord().
QString getNameOrUnknown(const boxstore::Box& box, const std::optional<QString>& key);
QString getNameOrUnknown(const boxstore::Box& box, const boxstore::Value* key);

// Programs whose name and section, text for text, another program shares. Such programs are told
// apart by their id after the name (programTitle) wherever the name is shown. Programs are added
// one by one, as a pass over the program box meets them (texts as the box holds them; a missing
// name or section is the empty text).
class SharedProgramNames {
public:
    void add(std::string_view id, std::string_view name, std::string_view section);
    // The ids of the programs added so far whose name and section another of them shares.
    const QSet<QString>& ids() const { return ids_; }

private:
    void mark(std::string_view id);

    struct First {
        std::string id;
        bool marked = false;  // already in ids_
    };
    std::unordered_map<std::string, First> firstOf_;  // by name and section
    std::string pair_;                                // the key being looked up
    QSet<QString> ids_;
};

// SharedProgramNames over every program of `programs` (programBox): one pass, reading three
// fields in place; records without a text "id" are left out.
QSet<QString> programsSharingName(const boxstore::Box& programs);
// The same, of the programs `among` only (a view's few programs): those of them whose name and
// section another program of `programs` shares. Two passes reading three fields in place, with
// nothing kept of the programs outside `among`; meant for a few ids, as it compares each program
// with each of theirs.
QSet<QString> programsSharingName(const boxstore::Box& programs, const QStringList& among);

// A program's id as it follows the name: "#417".
QString programIdTag(const QString& id);

// The name alone, or, when `shared`, the name, a space and programIdTag(id): "Elocution #417"
// (the name between left-to-right marks when it is written right to left, so that the tag follows
// it).
QString programTitle(const QString& name, const QString& id, bool shared);

// `text` between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE (U+2068, U+2069): it takes the
// direction of its own first letter, and neither gives its direction to the texts around it nor
// takes theirs, so a right-to-left team keeps its number ("كلية النور 2") and a name next to it
// keeps its own. The empty text stays empty.
QString isolateDirection(const QString& text);

// The texts that together name someone or something (a student's name, team, Morvane ID and
// recorded result), in the order given, each isolated (isolateDirection) and joined by " · ":
// "Muhsin Menon · كلية النور 2 · MV24014". Empty texts are left out. Outside its isolated parts
// the line has no letter, so it reads in the order given from the left whatever the scripts (its
// direction is left to right where a layout takes it from the text).
QString joinNameParts(const QStringList& parts);
