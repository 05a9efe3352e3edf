#include "view/home/home.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "api/api.h"
#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/theme.h"

Home::Home(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home"));
    auto* content = new QWidget;
    auto* centre = new QGridLayout(content);
    auto* sync = new FxIconLargeButton(
        QStringLiteral("sync"), [] { getParticipation(); }, QStringLiteral("Sync Participation"),
        theme::accent);
    sync->setObjectName(QStringLiteral("syncParticipation"));
    centre->addWidget(sync, 0, 0, Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commonLayout(content, QStringLiteral("home"), 0));
}
