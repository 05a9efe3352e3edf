#pragma once
// What cairo cannot yet say in a PDF's own words, added after it has written the file.

#include <QByteArray>
#include <QString>

namespace print {

// The PDF with `language` (a BCP 47 tag such as "en") as its document language and, when it has
// a structure tree, marked as tagged, added as an incremental update of the catalog; the bytes
// unchanged when the catalog cannot be found or the language is empty.
QByteArray withLanguage(const QByteArray& pdf, const QString& language);

}  // namespace print
