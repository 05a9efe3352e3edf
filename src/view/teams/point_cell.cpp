/*
 * Builds a white, rounded card with a small grey label above a large value, and returns it without
 * a parent for the caller to place.
 */
#include <QVBoxLayout>

#include "components/common/controls.h"
#include "components/common/effects.h"
#include "view/teams/single_view.h"

QWidget* pointCell(const QString& label, const QString& value) {
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("pointCell"));
    cell->setAttribute(Qt::WA_StyledBackground);
    // The selector names the cell, so its labels do not take on the background and the rounding.
    cell->setStyleSheet(QStringLiteral("#pointCell { background: white; border-radius: 6px; }"));
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    QLabel* name = text(label, {.color = QColor(0x75, 0x75, 0x75), .size = 12});
    name->setObjectName(QStringLiteral("pointCellLabel"));
    QLabel* number = text(value, {.size = 26, .weight = 700});
    number->setObjectName(QStringLiteral("pointCellValue"));
    layout->addWidget(name);
    layout->addWidget(number);
    // Label and value are read as one, such as "Total: 12".
    cell->setAccessibleName(label + QStringLiteral(": ") + value);
    addShadow(cell, 2);
    return cell;
}
