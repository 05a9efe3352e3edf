#include "functions/text.h"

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
