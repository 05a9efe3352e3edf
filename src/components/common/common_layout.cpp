/*
 * Sets the navigation menu beside a page's content in a frame without margins. The content moves
 * into the frame's widget tree; the frame itself has no parent until the caller places it.
 */
#include "components/common/common_layout.h"

#include <QHBoxLayout>

#include "components/common/nav_menu.h"

QWidget* commonLayout(QWidget* content, const QString& menuKey, int paddingX) {
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("commonLayout"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new NavMenu(menuKey));

    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("pageContent"));
    auto* inner = new QHBoxLayout(area);
    inner->setContentsMargins(paddingX, 0, paddingX, 0);
    inner->setSpacing(0);
    inner->addWidget(content);
    // Stretch 1 gives the content area the spare width.
    row->addWidget(area, 1);
    return frame;
}
