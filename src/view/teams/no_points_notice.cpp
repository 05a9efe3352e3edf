#include "view/teams/no_points_notice.h"

#include <QPushButton>

#include "components/common/navigation.h"
#include "components/common/notice.h"
#include "functions/scoring/points.h"

Notice* noPointsNotice() {
    auto* notice = new Notice;
    notice->setObjectName(QStringLiteral("noPointsNotice"));
    notice->setText(noPointsMessage());
    QObject::connect(
        notice->addButton(QStringLiteral("Open Settings"), QStringLiteral("openSettings")),
        &QPushButton::clicked, notice, [] {
            // Shown in a team's view too: the point table goes over the page, not under it.
            if (Navigator* nav = Navigator::instance())
                nav->showOnly(nav->createPage(PageKind::Settings));
        });
    return notice;
}
