#include "view/configs/configs.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/theme.h"
#include "components/widgets/settings_section.h"
#include "view/configs/points.h"

namespace {
constexpr int kCardHeight = 130;

QWidget* greyLine(const QString& line) {
    auto* label =
        text(line,
             {.color = theme::secondaryText, .italic = false, .size = std::nullopt, .weight = 400});
    label->setWordWrap(true);
    return label;
}
}  // namespace

Settings::Settings(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings"));

    auto* points = new SettingsSection(
        QStringLiteral("Configure Points"),
        {greyLine(QStringLiteral("Configure the ranks & grades for programs"))}, kCardHeight,
        [] { configurePoints(); }, QStringLiteral("emoji_events"));
    points->setObjectName(QStringLiteral("configurePointsCard"));
    // A card for the core features to come: it answers a click but opens nothing yet.
    auto* core = new SettingsSection(
        QStringLiteral("Configure"),
        {greyLine(QStringLiteral("Configure the core feature/functionalities."))}, kCardHeight, {},
        QStringLiteral("build"));
    core->setObjectName(QStringLiteral("configureCard"));

    auto* cards = new QHBoxLayout;
    cards->setSpacing(20);
    cards->addWidget(points, 1);
    cards->addWidget(core, 1);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 30, 0, 30);
    column->setSpacing(20);
    column->addWidget(
        text(QStringLiteral("Settings"),
             {.color = theme::onBackground, .italic = false, .size = 30, .weight = 700}));
    column->addLayout(cards);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commonLayout(scroll, QStringLiteral("settings"), 30));
}
