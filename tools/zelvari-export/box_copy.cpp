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
    // The boxes start-up keeps, "mainBox" left out: nothing reads it.
    boxstore::Box** handles[] = {&DB::program, &DB::students, &DB::programList, &DB::campus,
                                 &DB::rankPoint};
    const char* names[] = {"programBox", "studentsBox", "programListBox", "campusBox",
                           "rankPointBox"};
    for (int i = 0; i < 5; ++i) {
        const QString from = QString::fromStdString(source.dataFilePath(names[i]));
        const QString to = QString::fromStdString(store_->dataFilePath(names[i]));
        QFile file(from);
        if (!file.exists() || !file.copy(to)) {
            error = QStringLiteral("The box %1 cannot be read: %2")
                        .arg(QString::fromLatin1(names[i]),
                             file.exists() ? file.errorString()
                                           : QStringLiteral("%1 does not exist").arg(from));
            return false;
        }
        // The copy is ours to open for writing, whatever the original's permissions.
        QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        try {
            *handles[i] = &store_->open(names[i]);
        } catch (const boxstore::BoxError& e) {
            error = QStringLiteral("The box %1 cannot be read: %2")
                        .arg(QString::fromLatin1(names[i]), QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}

BoxCopies::~BoxCopies() {
    DB::program = DB::students = DB::programList = DB::campus = DB::rankPoint = nullptr;
}
