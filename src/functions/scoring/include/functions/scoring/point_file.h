#pragma once
// The point table file, with which the desks of one office share their point table: a JSON object
// with one member per point key, all 56 of them in the order of the point configuration grid
// (grade rows in table order, within a row the rank columns in table order, within a cell "ind"
// before "grp"), each value the stored text ("0" for a key never set, "" for a field left empty).
// zelvari-export prints the same bytes.

#include <boxstore/box.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "functions/scoring/points.h"

// The 56 point keys in grid order.
QStringList pointKeysInGridOrder();

// The file's bytes for `table`: the object indented by two spaces, ending in a line break.
QByteArray pointTableJson(const PointTable& table);

struct PointFileRead {
    // Every point key with the file's text, in grid order; empty when the file was refused.
    std::vector<std::pair<QString, QString>> values;
    // Why the file is refused, naming what is wrong; empty when it is a point table.
    QString error;
};

// Reads a point table file. Refused: bytes that are not JSON, JSON that is not an object, a member
// that is not a point key, a point key missing, a value that is not a text of decimal digits
// (the empty text is one: the point configuration stores it for a field left empty).
PointFileRead readPointTableFile(const QByteArray& bytes);

struct PointChange {
    QString key;
    QString oldText;  // as the point configuration shows it: "0" for a key never set
    QString newText;
};

// The values of `file` that differ from `table`, in grid order.
std::vector<PointChange> pointTableChanges(const PointTable& table, const PointFileRead& file);

// The changes that put the table `now` back to `then`, in grid order: each key whose text
// differs, with today's text as the old one and the snapshot's as the new.
std::vector<PointChange> pointChangesBack(const PointTable& now, const PointTable& then);

// Puts the keys of `changes` back as `then` holds them: the keys it holds in one write, then the
// keys it never held are removed (they read "0" again). Throws boxstore::BoxError when a write
// fails.
void restorePointTable(boxstore::Box& rankPoint, const PointTable& then,
                       const std::vector<PointChange>& changes);

// Stores the new texts in one write of the box. Throws boxstore::BoxError when the write fails;
// the box is then unchanged.
void storePointChanges(boxstore::Box& rankPoint, const std::vector<PointChange>& changes);
