/*
 * Builds the settings screen: a heading and two rows of cards in a scroll area, wrapped in the
 * common page layout. The constructor sets everything up once and keeps no pointers, so whatever
 * happens later runs through the callbacks given to the cards and buttons. A click on the points
 * card opens the point dialog at once, while the two buttons of the file card first ask for a file
 * and pass the chosen path on to the export or the import.
 */
#include "view/configs/configs.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/theme.h"
#include "components/widgets/settings_section.h"
#include "view/configs/certificates.h"
#include "view/configs/file_choice.h"
#include "view/configs/point_file.h"
#include "view/configs/points.h"

namespace {
constexpr int kCardHeight = 130;

QWidget* greyLine(const QString& line) {
    auto* label =
        text(line,
             {.color = theme::secondaryText, .italic = false, .size = std::nullopt, .weight = 400});
    // Wrapping lets a long line grow downwards instead of forcing its full width on the card.
    label->setWordWrap(true);
    return label;
}

// Qt splits this text at ";;" into separate choices. The second one keeps a table reachable that
// was saved under another extension.
const QString kFileFilter = QStringLiteral("Point table (*.json);;All files (*)");

// The card that shares the point table between desks: "Export…" and "Import…" through the file
// dialogs; the card itself opens nothing.
SettingsSection* pointFileCard(QWidget* screen) {
    auto* exportButton = textButton(QStringLiteral("Export…"), "exportPointTable");
    auto* importButton = textButton(QStringLiteral("Import…"), "importPointTable");
    // The screen is also the context object of the connection, so the connection ends with the
    // screen and the captured pointer is not used after it is gone.
    QObject::connect(exportButton, &QPushButton::clicked, screen, [screen] {
        askForFile(screen, QFileDialog::AcceptSave, QStringLiteral("Export Point Table"),
                   kFileFilter, QStringLiteral("point-table.json"),
                   [](const QString& path) { exportPointTableTo(path); });
    });
    QObject::connect(importButton, &QPushButton::clicked, screen, [screen] {
        // The empty argument is the suggested name, which askForFile uses only when saving.
        askForFile(screen, QFileDialog::AcceptOpen, QStringLiteral("Import Point Table"),
                   kFileFilter, {}, [](const QString& path) { importPointTableFrom(path); });
    });
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(exportButton);
    row->addWidget(importButton);
    row->addStretch(1);
    auto* card = new SettingsSection(
        QStringLiteral("Point Table File"),
        {greyLine(QStringLiteral("Share the point table with the other desks")), actions},
        kCardHeight, {}, QStringLiteral("share"));
    card->setObjectName(QStringLiteral("pointTableFileCard"));
    return card;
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
    // The third card starts a second row, as wide as each card above it.
    auto* moreCards = new QHBoxLayout;
    // Both rows need the same spacing and the same stretch factors; changing one row alone puts
    // its cards out of line with the other.
    moreCards->setSpacing(20);
    moreCards->addWidget(pointFileCard(this), 1);
    moreCards->addWidget(certificatesCard(kCardHeight), 1);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 30, 0, 30);
    column->setSpacing(20);
    column->addWidget(
        text(QStringLiteral("Settings"),
             {.color = theme::onBackground, .italic = false, .size = 30, .weight = 700}));
    column->addLayout(cards);
    column->addLayout(moreCards);
    // Takes the spare height of a tall window, so that the cards stay at the top.
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    // Makes the body follow the width of the viewport; otherwise it would keep its own preferred
    // size and the stretched cards would not fill the page.
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commonLayout(scroll, QStringLiteral("settings"), 30));
}
