#include "view/configs/file_choice.h"

void askForFile(QWidget* screen, QFileDialog::AcceptMode mode, const QString& title,
                const QString& filter, const QString& saveName,
                std::function<void(const QString&)> chosen) {
    auto* dialog = new QFileDialog(screen, title, QString(), filter);
    dialog->setObjectName(QStringLiteral("settingsFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        dialog->setFileMode(QFileDialog::AnyFile);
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
