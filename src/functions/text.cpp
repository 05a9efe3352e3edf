#include "functions/text.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "models/records.h"

QString getSection(const QString& code) {
    if (code == QLatin1String("minor")) return QStringLiteral("Minor");
    if (code == QLatin1String("premier")) return QStringLiteral("Premier");
    if (code == QLatin1String("subjunior")) return QStringLiteral("Sub Junior");
    if (code == QLatin1String("junior")) return QStringLiteral("Junior");
    if (code == QLatin1String("senior")) return QStringLiteral("Senior");
    return QStringLiteral("Unknown");
}

QString capitalize(const QString& text) {
    if (text.isEmpty()) return text;
    // A character outside the basic plane is two code units; upper-case it whole.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

QString smallSentence(const QString& text) {
    if (text.size() <= 30) return text;
    return text.left(15) + QStringLiteral("...");
}

QString getName(const boxstore::Box& box, const std::optional<QString>& key) {
    if (!key) return QStringLiteral("Unknown");
    // Only "name" is read, in place: a view that names many records does not decode them.
    static constexpr std::string_view kName[] = {"name"};
    std::optional<QString> name;
    const bool found = box.readTextFields(
        boxstore::Key(key->toStdString()), kName, [&](const boxstore::TextFields& f) {
            if (const auto text = f[0].asText())
                name = QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
        });
    if (!found) return QStringLiteral("Unknown");
    if (!name)
        throw RecordError("record \"" + key->toStdString() + "\" of " + box.name() +
                          " has no text under \"name\"");
    return *name;
}

namespace {

// A record field used as a key: absent for a missing or null field; a non-text value, which can
// name no record of a box keyed by text, gives no key either but is not "absent".
std::optional<QString> keyOf(const boxstore::Value* key, bool& namesNothing) {
    namesNothing = false;
    if (!key || key->isNull()) return std::nullopt;
    if (key->kind() != boxstore::Kind::Text) {
        namesNothing = true;
        return std::nullopt;
    }
    return toQString(key->asText());
}

}  // namespace

QString getName(const boxstore::Box& box, const boxstore::Value* key) {
    bool namesNothing = false;
    const std::optional<QString> k = keyOf(key, namesNothing);
    return namesNothing ? QStringLiteral("Unknown") : getName(box, k);
}

QString getNameOrUnknown(const boxstore::Box& box, const boxstore::Value* key) {
    bool namesNothing = false;
    const std::optional<QString> k = keyOf(key, namesNothing);
    return namesNothing ? QStringLiteral("Unknown") : getNameOrUnknown(box, k);
}

QString getNameOrUnknown(const boxstore::Box& box, const std::optional<QString>& key) {
    try {
        return getName(box, key);
    } catch (const RecordError&) {
        noteSkippedRecord(box.name(), boxstore::Key(key->toStdString()));
        return QStringLiteral("Unknown");
    }
}

void SharedProgramNames::add(std::string_view id, std::string_view name, std::string_view section) {
    // Compared as the box holds them, without making texts of them: the first id met under each
    // name and section, and every id once a second one is met.
    pair_.assign(name).append(1, '\0').append(section);
    const auto [at, fresh] = firstOf_.try_emplace(pair_, First{std::string(id)});
    if (fresh) return;
    if (!std::exchange(at->second.marked, true)) mark(at->second.id);
    mark(id);
}

void SharedProgramNames::mark(std::string_view id) {
    ids_.insert(QString::fromUtf8(id.data(), qsizetype(id.size())));
}

QSet<QString> programsSharingName(const boxstore::Box& programs) {
    static constexpr std::string_view kFields[] = {"id", "name", "section"};
    SharedProgramNames names;
    programs.forEachTextFields(kFields, [&](const boxstore::Key&, const boxstore::TextFields& f) {
        if (const auto id = f[0].asText(); f.isMap && id) names.add(*id, f[1].text, f[2].text);
    });
    return names.ids();
}

QSet<QString> programsSharingName(const boxstore::Box& programs, const QStringList& among) {
    static constexpr std::string_view kFields[] = {"id", "name", "section"};
    std::vector<std::string> wanted;
    wanted.reserve(std::size_t(among.size()));
    for (const QString& id : among) wanted.push_back(id.toStdString());
    std::sort(wanted.begin(), wanted.end());
    struct Met {
        std::string id, name, section;
        int alike = 0;  // programs with this name and section, itself included
    };
    std::vector<Met> met;  // every record of a wanted id
    programs.forEachTextFields(kFields, [&](const boxstore::Key&, const boxstore::TextFields& f) {
        const auto id = f[0].asText();
        if (f.isMap && id && std::binary_search(wanted.begin(), wanted.end(), *id, std::less<>()))
            met.push_back({std::string(*id), std::string(f[1].text), std::string(f[2].text)});
    });
    if (met.empty()) return {};
    programs.forEachTextFields(kFields, [&](const boxstore::Key&, const boxstore::TextFields& f) {
        if (!f.isMap || !f[0].asText()) return;
        for (Met& m : met)
            if (f[1].text == m.name && f[2].text == m.section) ++m.alike;
    });
    QSet<QString> out;
    for (const Met& m : met)
        if (m.alike >= 2) out.insert(QString::fromStdString(m.id));
    return out;
}

QString programIdTag(const QString& id) { return QLatin1Char('#') + id; }

QString programTitle(const QString& name, const QString& id, bool shared) {
    if (!shared) return name;
    // A name written right to left would otherwise take the tag into its own run, reversed and to
    // its left ("369# خطابة"): left-to-right marks around the name keep the tag after it.
    if (name.isRightToLeft())
        return QStringLiteral("\u200E") + name + QStringLiteral("\u200E ") + programIdTag(id);
    return name + QLatin1Char(' ') + programIdTag(id);
}

QString isolateDirection(const QString& text) {
    if (text.isEmpty()) return text;
    return QChar(0x2068) + text + QChar(0x2069);
}

QString joinNameParts(const QStringList& parts) {
    QString out;
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        if (!out.isEmpty()) out += QStringLiteral(" · ");
        out += isolateDirection(part);
    }
    return out;
}
