/*
 * Moves settings files between the disk and the callers that know their content. The dialog does
 * not block: it hands the chosen path to a callback. The writer reports its outcome to the user
 * itself, whereas the reader returns a sentence in its error field for the caller to show.
 */
#include "view/configs/file_choice.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "components/common/snack.h"
#include "components/common/theme.h"

namespace {

// Far more than any settings file holds: a file past it is not read into memory.
constexpr qint64 kMaxFileBytes = 1 << 20;

}  // namespace

void askForFile(QWidget* screen, QFileDialog::AcceptMode mode, const QString& title,
                const QString& filter, const QString& saveName,
                std::function<void(const QString&)> chosen) {
    auto* dialog = new QFileDialog(screen, title, QString(), filter);
    dialog->setObjectName(QStringLiteral("settingsFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        dialog->setFileMode(QFileDialog::AnyFile);
        // Added when the typed name has no extension: "table" is saved as "table.json".
        dialog->setDefaultSuffix(QStringLiteral("json"));
        dialog->selectFile(saveName);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    QObject::connect(dialog, &QFileDialog::fileSelected, screen,
                     [chosen = std::move(chosen)](const QString& path) {
                         if (!path.isEmpty()) chosen(path);
                     });
    dialog->open();
}

bool exportSettingsFile(const QString& path, const QByteArray& bytes, const QString& what) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and commit() puts it in place of the target, so a
    // failure at any of the three steps leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        snack(QStringLiteral("Could not write the %1 to %2: %3")
                  .arg(what, QDir::toNativeSeparators(path), file.errorString()),
              theme::failure);
        return false;
    }
    QString done = what;
    // Turns "point table" into "Point table" for the start of the sentence; `what` must not be
    // empty.
    done[0] = done[0].toUpper();
    snack(QStringLiteral("%1 exported to %2").arg(done, QDir::toNativeSeparators(path)));
    return true;
}

SettingsFileBytes readSettingsFile(const QString& path, const QString& what) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("The file cannot be read: %1.").arg(file.errorString())};
    // The limit is 1048576 bytes, and a file of exactly that size is still read.
    if (file.size() > kMaxFileBytes)
        return {{}, QStringLiteral("The file is far too large for a %1.").arg(what)};
    return {file.readAll(), {}};
}
