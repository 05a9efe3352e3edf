/*
 * Splits form text at its separators before any %XX is decoded, so an encoded & or = stays part of
 * its value.
 */
#include "form_data.h"

#include <QList>

namespace fest {

std::string decodeFormComponent(const QByteArray& encoded) {
    QByteArray spaced = encoded;
    // Must come before the percent decoding: a%2Bb+c gives "a+b c", while the reverse order would
    // turn the encoded plus into a space too.
    spaced.replace('+', ' ');
    const QByteArray decoded = QByteArray::fromPercentEncoding(spaced);
    return decoded.toStdString();
}

std::map<std::string, std::string> parseForm(const QByteArray& body) {
    std::map<std::string, std::string> fields;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        fields[decodeFormComponent(name)] = decodeFormComponent(value);
    }
    return fields;
}

QByteArray maskApiKey(const QByteArray& encoded) {
    QList<QByteArray> pairs = encoded.split('&');
    for (QByteArray& pair : pairs) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        // Compares the decoded name, so %61pi=x is masked too; a bare api becomes api=*.
        if (decodeFormComponent(name) == "api") pair = name + "=*";
    }
    return pairs.join('&');
}

}  // namespace fest
