#include "box_copy.h"

#include <boxstore/error.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "models/db.h"

bool BoxCopies::open(const QString& dataDir, QString& error) {
    if (!QFileInfo(dataDir).isDir()) {
        error = QStringLiteral("The data folder %1 does not exist").arg(dataDir);
        return false;
    }
    if (!copies_.isValid()) {
        error = QStringLiteral("No temporary folder for the copies of the boxes");
        return false;
    }
    const boxstore::Store source(dataDir.toStdString());
    store_ = std::make_unique<boxstore::Store>(copies_.path().toStdString());
    // The boxes start-up keeps, "mainBox" left out: nothing reads it. "outboxBox" is left out
    // too, and "announcementLogBox" may be missing: data folders of earlier versions lack it.
    boxstore::Box** handles[] = {&DB::program, &DB::students, &DB::programList, &DB::campus,
                                 &DB::rankPoint};
    const char* names[] = {"programBox", "studentsBox", "programListBox", "campusBox",
                           "rankPointBox"};
    for (int i = 0; i < 5; ++i)
        if (!copyAndOpen(source, names[i], true, *handles[i], error)) return false;
    // The certificate boxes and the result history may be missing too; without them the defaults
    // and no stored numbers apply.
    return copyAndOpen(source, "announcementLogBox", false, DB::announcementLog, error) &&
           copyAndOpen(source, "certificateLayoutBox", false, DB::certificateLayout, error) &&
           copyAndOpen(source, "certificateNumberBox", false, DB::certificateNumbers, error) &&
           copyAndOpen(source, "resultHistoryBox", false, DB::history, error);
}

bool BoxCopies::copyAndOpen(const boxstore::Store& source, const char* name, bool required,
                            boxstore::Box*& handle, QString& error) {
    const QString from = QString::fromStdString(source.dataFilePath(name));
    const QString to = QString::fromStdString(store_->dataFilePath(name));
    QFile file(from);
    // No file of the data folder is read through a link, as the application opens none.
    if (QFileInfo(from).isSymbolicLink() || QFileInfo(from).isJunction()) {
        error = QStringLiteral(
                    "The box %1 cannot be read: %2 is a symbolic link, which is never "
                    "followed")
                    .arg(QString::fromLatin1(name), from);
        return false;
    }
    if (!file.exists() && !required) {
        handle = nullptr;
        return true;
    }
    if (!file.exists() || !file.copy(to)) {
        error = QStringLiteral("The box %1 cannot be read: %2")
                    .arg(QString::fromLatin1(name),
                         file.exists() ? file.errorString()
                                       : QStringLiteral("%1 does not exist").arg(from));
        return false;
    }
    // The copy is ours to open for writing, whatever the original's permissions.
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        // As start-up opens it, so that the documents show what the application would.
        handle = &store_->open(name, boxOpenOptions(name));
    } catch (const boxstore::BoxError& e) {
        error = QStringLiteral("The box %1 cannot be read: %2")
                    .arg(QString::fromLatin1(name), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

BoxCopies::~BoxCopies() {
    DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = nullptr;
    DB::announcementLog = DB::certificateLayout = DB::certificateNumbers = DB::history = nullptr;
}
