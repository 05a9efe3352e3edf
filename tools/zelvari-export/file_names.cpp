#include "file_names.h"

#include <QCryptographicHash>
#include <QStringList>

namespace {

constexpr qsizetype kLongest = 120;
constexpr qsizetype kKept = 100;

bool keptAsIs(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

void appendEncoded(QString& out, unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    out += QLatin1Char('%');
    out += QLatin1Char(kHex[byte >> 4]);
    out += QLatin1Char(kHex[byte & 0xF]);
}

// Names that Windows gives to devices, whatever follows the dot.
bool deviceName(const QString& name) {
    static const QStringList kDevices = [] {
        QStringList names{QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"),
                          QStringLiteral("nul")};
        for (int i = 0; i <= 9; ++i) {
            names << QStringLiteral("com%1").arg(i) << QStringLiteral("lpt%1").arg(i);
        }
        return names;
    }();
    return kDevices.contains(name);
}

}  // namespace

QString safeFileName(const QString& id, const QString& suffix) {
    const QByteArray bytes = id.toUtf8();
    QString name;
    for (char c : bytes) {
        if (keptAsIs(c)) {
            name += QLatin1Char(c);
        } else {
            appendEncoded(name, static_cast<unsigned char>(c));
        }
    }
    if (name.isEmpty()) {
        // A lone '%' never comes out of the encoding otherwise.
        name = QStringLiteral("%");
    } else if (deviceName(name)) {
        // Only these names have a kept letter encoded, so no other id gives the same name.
        QString encoded;
        appendEncoded(encoded, static_cast<unsigned char>(name[0].toLatin1()));
        name = encoded + name.mid(1);
    }
    if (name.size() > kLongest) {
        // '~' is always encoded otherwise, so a cut name never meets a whole one.
        qsizetype cut = kKept;
        if (name[cut - 1] == QLatin1Char('%')) {
            cut -= 1;
        } else if (name[cut - 2] == QLatin1Char('%')) {
            cut -= 2;
        }
        const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        name = name.left(cut) + QLatin1Char('~') + QString::fromLatin1(hash.left(16));
    }
    return name + suffix;
}
