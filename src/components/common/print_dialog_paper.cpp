#include "print_dialog_paper.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QComboBox>
#include <QDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// The object names of the page settings in Qt's own form.
const QString kPageSizes = QStringLiteral("pageSizeCombo");

const char* orientationButton(QPageLayout::Orientation orientation) {
    switch (orientation) {
        case QPageLayout::Portrait:
            return "portrait";
        case QPageLayout::Landscape:
            return "landscape";
    }
    return "portrait";
}

// The page settings among the dialog's own sub-dialogs, or null.
QDialog* pageSettingsOf(const QPrintDialog& dialog) {
    for (QDialog* child : dialog.findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (child->findChild<QComboBox*>(kPageSizes)) return child;
    }
    return nullptr;
}

}  // namespace

bool selectPaper(QWidget& settings, const QPageLayout& paper) {
    auto* sizes = settings.findChild<QComboBox*>(kPageSizes);
    if (!sizes) return false;
    // The paper by its standard name where the printer offers it so ("Letter", not the same
    // sheet listed before it as "ANSI A", which is what a printer's page may hold), else the first
    // of the same size.
    const QString standard =
        QPageSize(paper.pageSize().size(QPageSize::Point), QPageSize::Point).key();
    int chosen = -1;
    for (int i = 0; i < sizes->count(); ++i) {
        const QVariant item = sizes->itemData(i);
        if (item.metaType() != QMetaType::fromType<QPageSize>()) continue;
        const QPageSize size = item.value<QPageSize>();
        if (!size.isEquivalentTo(paper.pageSize())) continue;
        if (chosen < 0) chosen = i;
        if (size.key() == standard) {
            chosen = i;
            break;
        }
    }
    // The widget takes the size from this change.
    if (chosen >= 0) sizes->setCurrentIndex(chosen);
    // The widget takes the orientation from a click, not from the check mark alone.
    if (auto* button = settings.findChild<QAbstractButton*>(orientationButton(paper.orientation())))
        button->click();
    return true;
}

PrintDialogPaper::PrintDialogPaper(QPrintDialog& dialog, const QPageLayout& paper)
    : QObject(&dialog), dialog_(dialog), paper_(paper) {
    dialog_.installEventFilter(this);
    for (QObject* child : dialog_.children()) watch(child);
    // A Qt that builds the page settings with the dialog shows them as built.
    if (QDialog* settings = pageSettingsOf(dialog_)) fit(settings);
}

void PrintDialogPaper::watch(QObject* child) {
    // Sub-dialogs are told apart when they show: on being added they are not built yet.
    if (child->isWidgetType()) child->installEventFilter(this);
}

bool PrintDialogPaper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &dialog_) {
        if (event->type() == QEvent::ChildAdded) watch(static_cast<QChildEvent*>(event)->child());
    } else if (event->type() == QEvent::Show) {
        // Only on their first showing: when opened again they show what the user left there.
        auto* settings = qobject_cast<QDialog*>(watched);
        if (settings && settings != fitted_) fit(settings);
    }
    return QObject::eventFilter(watched, event);
}

void PrintDialogPaper::fit(QDialog* settings) {
    if (!selectPaper(*settings, paper_)) return;
    fitted_ = settings;
    connect(settings, &QDialog::accepted, this, [this, settings] { chosen_ = settings; });
    // Cancelling them goes back to what they held when built, the queue's default, unless the
    // user has confirmed a choice in them before: then to the paper again.
    connect(settings, &QDialog::rejected, this, [this, settings] {
        if (chosen_ != settings) selectPaper(*settings, paper_);
    });
}

void PrintDialogPaper::settle(QPrinter& printer) const {
    QDialog* settings = pageSettingsOf(dialog_);
    if (!settings || settings == fitted_) return;
    printer.setPageLayout(paper_);
}
