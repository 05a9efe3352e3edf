#include "components/common/common_layout.h"

#include <QHBoxLayout>

#include "components/common/nav_menu.h"

QWidget* commonLayout(QWidget* content, const QString& menuKey, int paddingX) {
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("commonLayout"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("pageContent"));
    auto* inner = new QHBoxLayout(area);
    inner->setContentsMargins(paddingX, 0, paddingX, 0);
    inner->setSpacing(0);
    inner->addWidget(content);
    row->addWidget(area, 1);
    // The menu joins the frame after the content, so it follows the page's controls in the Tab
    // chain and the page's first control keeps the first focus; it still stands on the left.
    row->insertWidget(0, new NavMenu(menuKey));
    return frame;
}
