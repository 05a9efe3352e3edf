/*
 * Builds a column of notices, one for each store recovery not yet dismissed. A Dismiss click only
 * tells StoreRecoveries; the column is emptied and filled again when that signals a change.
 */
#include "view/home/store_notices.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "components/common/notice.h"
#include "functions/store_recovery.h"

namespace {

void fill(QWidget* column) {
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    // takeAt hands over the layout item but not its widget, so both are deleted; otherwise old
    // notices would stay as children of the column.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& recoveries = StoreRecoveries::instance().all();
    bool any = false;
    for (std::size_t i = 0; i < recoveries.size(); ++i) {
        // Skipped entries still use up their index, so i remains the position that dismiss
        // expects.
        if (recoveries[i].dismissed) continue;
        auto* notice = new Notice;
        notice->setObjectName(QStringLiteral("storeRecovery%1").arg(i));
        notice->setText(recoveries[i].notice);
        QPushButton* dismiss = notice->addButton(QStringLiteral("Dismiss"),
                                                 QStringLiteral("dismissStoreRecovery%1").arg(i));
        dismiss->setAccessibleDescription(recoveries[i].notice);
        QObject::connect(dismiss, &QPushButton::clicked, column,
                         [i] { StoreRecoveries::instance().dismiss(i); });
        layout->addWidget(notice);
        any = true;
    }
    // Hidden when empty, so that its bottom margin takes no room above the panel.
    column->setVisible(any);
}

}  // namespace

QWidget* storeRecoveryNotices() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("storeRecoveries"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(10);
    fill(column);
    // Queued: a Dismiss button is not deleted while its own click is being delivered.
    QObject::connect(
        &StoreRecoveries::instance(), &StoreRecoveries::changed, column, [column] { fill(column); },
        Qt::QueuedConnection);
    return column;
}
