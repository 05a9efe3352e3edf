/*
 * Moves the point table to and from a JSON text and works out which values differ between two
 * tables. The keys of pointKeysInGridOrder drive it: they are what is written, exactly what a file
 * must hold, and what is compared when going back to an earlier table. Reading a file and listing
 * changes write to no box. Only storePointChanges and restorePointTable do, from a list of changes
 * made beforehand.
 */
#include "functions/scoring/point_file.h"

#include <nlohmann/json.hpp>

#include "data/tables.h"

namespace {

using Json = nlohmann::ordered_json;

QString fromView(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// An empty text passes, since no character refuses it, and pointValue reads it as 0. A sign, a
// space or a decimal point fails.
bool isDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Up to three names, then how many more.
QString nameSome(const QStringList& names) {
    QStringList shown = names.mid(0, 3);
    QString out = shown.join(QStringLiteral(", "));
    if (names.size() > 3) out += QStringLiteral(" and %1 more").arg(names.size() - 3);
    return out;
}

}  // namespace

// The group flag changes fastest, then the rank, then the grade, so the two keys of one rank and
// grade stand side by side. The JSON members keep this order because ordered_json holds them as
// inserted.
QStringList pointKeysInGridOrder() {
    QStringList keys;
    keys.reserve(int(grades.size() * ranks.size() * 2));
    for (const TableEntry& grade : grades)
        for (const TableEntry& rank : ranks)
            for (bool group : {false, true})
                keys << pointKey(fromView(rank.value), fromView(grade.value), group);
    return keys;
}

// A key the table lacks is written as "0", so no grid key is absent from the output. Stored keys
// outside the grid are left out, as readPointTableFile would refuse them.
QByteArray pointTableJson(const PointTable& table) {
    Json object = Json::object();
    for (const QString& key : pointKeysInGridOrder())
        object[key.toStdString()] = table.text(key).toStdString();
    return QByteArray::fromStdString(object.dump(2) + "\n");
}

// Takes a file whole or not at all: whenever error is set, values is empty. Unknown names are
// reported before missing keys or bad values.
PointFileRead readPointTableFile(const QByteArray& bytes) {
    PointFileRead out;
    Json json;
    try {
        json = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& e) {
        out.error = QStringLiteral("The file is not JSON (%1).").arg(QString::fromUtf8(e.what()));
        return out;
    }
    if (!json.is_object()) {
        out.error = QStringLiteral("The file holds no point table: its JSON is not an object.");
        return out;
    }
    const QStringList keys = pointKeysInGridOrder();
    QStringList unknown;
    for (const auto& [name, value] : json.items()) {
        if (!keys.contains(QString::fromStdString(name)))
            unknown << QStringLiteral("\"%1\"").arg(QString::fromStdString(name));
    }
    if (!unknown.isEmpty()) {
        out.error = QStringLiteral("The file names %1 that %2 no point key: %3.")
                        .arg(unknown.size() == 1 ? QStringLiteral("a member")
                                                 : QStringLiteral("%1 members").arg(unknown.size()),
                             unknown.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                             nameSome(unknown));
        return out;
    }
    QStringList missing;
    // Walking the grid instead of the file gives values in grid order, however the file orders its
    // members.
    for (const QString& key : keys) {
        const auto it = json.find(key.toStdString());
        if (it == json.end()) {
            missing << key;
            continue;
        }
        if (!it->is_string() || !isDigits(it->get_ref<const std::string&>())) {
            // Keys checked earlier in the loop are already in values, so they must be dropped with
            // the error.
            out.values.clear();
            out.error = QStringLiteral("The value of %1 is not a text of digits: %2.")
                            .arg(key, QString::fromStdString(it->dump()));
            return out;
        }
        out.values.emplace_back(key, QString::fromStdString(it->get<std::string>()));
    }
    if (!missing.isEmpty()) {
        out.values.clear();
        out.error =
            QStringLiteral("The file lacks %1: %2.")
                .arg(missing.size() == 1 ? QStringLiteral("a point key")
                                         : QStringLiteral("%1 point keys").arg(missing.size()),
                     nameSome(missing));
    }
    return out;
}

std::vector<PointChange> pointTableChanges(const PointTable& table, const PointFileRead& file) {
    std::vector<PointChange> out;
    for (const auto& [key, text] : file.values) {
        const QString old = table.text(key);
        // Texts are compared, not numbers: "05" over "5" is a change though both are worth 5. A
        // key the table lacks reads as "0", so "0" in the file changes nothing.
        if (old != text) out.push_back({key, old, text});
    }
    return out;
}

void storePointChanges(boxstore::Box& rankPoint, const std::vector<PointChange>& changes) {
    std::vector<std::pair<boxstore::Key, boxstore::Value>> entries;
    entries.reserve(changes.size());
    for (const PointChange& c : changes)
        entries.emplace_back(boxstore::Key(c.key.toStdString()),
                             boxstore::Value(c.newText.toStdString()));
    if (!entries.empty()) rankPoint.putAll(std::move(entries));
}

// The changes run from now to then, so each newText is the earlier value, ready for
// restorePointTable.
std::vector<PointChange> pointChangesBack(const PointTable& now, const PointTable& then) {
    std::vector<PointChange> out;
    for (const QString& key : pointKeysInGridOrder()) {
        const QString today = now.text(key), before = then.text(key);
        if (today != before) out.push_back({key, today, before});
    }
    return out;
}

void restorePointTable(boxstore::Box& rankPoint, const PointTable& then,
                       const std::vector<PointChange>& changes) {
    std::vector<PointChange> held;
    // A key that the earlier table lacked reads as "0" there, but storing that "0" would leave an
    // entry it never had. Such keys are removed below instead.
    for (const PointChange& c : changes)
        if (then.has(c.key)) held.push_back(c);
    storePointChanges(rankPoint, held);
    for (const PointChange& c : changes)
        if (!then.has(c.key)) rankPoint.remove(boxstore::Key(c.key.toStdString()));
}
