/*
 * Walks the font resource folder and registers each file with Qt, collecting the paths that fail;
 * a function-local static runs the walk once and keeps its result.
 */
#include "assets.h"

#include <QDir>
#include <QFontDatabase>
#include <QtGlobal>

namespace {

QStringList registerBundledFonts() {
    // The fonts are found by listing the resource folder, so adding one to zelvari.qrc is enough.
    const QDir fontDir(QStringLiteral(":/fonts"));
    const QStringList files = fontDir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                                                QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        qWarning("No fonts under :/fonts; is zelvari_assets linked in?");
        // An empty list would read as success, so the folder itself is reported.
        return {fontDir.path()};
    }
    QStringList failed;
    for (const QString& file : files) {
        const QString path = fontDir.filePath(file);
        // A failure returns -1; the loop continues, so the remaining fonts still get registered.
        if (QFontDatabase::addApplicationFont(path) < 0) {
            qWarning("Cannot register font %s", qPrintable(path));
            failed << path;
        }
    }
    return failed;
}

}  // namespace

QStringList loadAppFonts() {
    static const QStringList failed = registerBundledFonts();
    return failed;
}
