/*
 * Exports the point table to a file, and imports one after the user has seen what it would change.
 * An import compares the file with the current table and opens a dialog that shows a refusal, a
 * note that nothing differs, or the list of changes. PointChangeReview is the general dialog body,
 * steered by its texts and its changes, and a derived class supplies confirm(). The import writes
 * to the point box only from there, so opening or cancelling the dialog stores nothing.
 */
#include "view/configs/point_file.h"

#include <QAccessible>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "components/common/controls.h"
#include "components/common/navigation.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "data/tables.h"
#include "models/db.h"
#include "view/configs/file_choice.h"

namespace {

QString fromView(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Where a key sits in the configuration grid, as its field is named: "A+ rank 1 Individual".
QString placeOf(const QString& key) {
    // A key holds rank, grade and kind, in that order. A key with another number of parts is
    // returned unchanged, and a value not found in the tables stands as it is: "x-y-grp" with
    // unknown x and y gives "y, rank x, Group". Any third part other than "grp" reads as
    // Individual.
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() != 3) return key;
    QString grade = parts[1], rank = parts[0];
    for (const TableEntry& g : grades)
        if (fromView(g.value) == parts[1]) grade = fromView(g.label);
    for (const TableEntry& r : ranks)
        if (fromView(r.value) == parts[0]) rank = fromView(r.label);
    return QStringLiteral("%1, rank %2, %3")
        .arg(grade, rank,
             parts[2] == QLatin1String("grp") ? QStringLiteral("Group")
                                              : QStringLiteral("Individual"));
}

// An empty value would leave a gap beside the arrow in the list of changes.
QString shown(const QString& text) { return text.isEmpty() ? QStringLiteral("(empty)") : text; }

PointTable currentTable() {
    // A default table stands in while the box is missing, so callers need no null check of their
    // own.
    return DB::rankPoint ? PointTable::read(*DB::rankPoint) : PointTable();
}

}  // namespace

bool exportPointTableTo(const QString& path) {
    return exportSettingsFile(path, pointTableJson(currentTable()), QStringLiteral("point table"));
}

DialogOverlay* importPointTableFrom(const QString& path) {
    PointFileRead read;
    // A file that cannot be read and one that cannot be understood both end in read.error, so the
    // dialog refuses them in the same way.
    if (const SettingsFileBytes file = readSettingsFile(path, QStringLiteral("point table"));
        file.error.isEmpty())
        read = readPointTableFile(file.bytes);
    else
        read.error = file.error;
    Navigator* nav = Navigator::instance();
    // Tested before the dialog body is created, so that none is left without an owner. A null
    // result means that no dialog was shown.
    if (!nav) return nullptr;
    return nav->showDialog(new PointFileImport(QFileInfo(path).fileName(), read));
}

// The changes decide the buttons: with some, there is a list with Cancel and a default confirm
// button; with none, only Close, which serves a refusal as well as a table that does not differ.
// confirm() is called from a click, after construction, so the override of the derived class runs.
PointChangeReview::PointChangeReview(const Texts& texts, std::vector<PointChange> changes,
                                     QWidget* parent)
    : QWidget(parent), changes_(std::move(changes)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(
        text(texts.title, {.color = theme::accent, .italic = false, .size = 20, .weight = 700}));

    QLabel* label =
        text(texts.message, {.color = texts.refused ? theme::failure : theme::onBackground,
                             .italic = false,
                             .size = std::nullopt,
                             .weight = 400});
    label->setObjectName(texts.objectPrefix + QStringLiteral("Message"));
    label->setWordWrap(true);
    label->setAccessibleName(texts.message);
    label->setMinimumWidth(460);
    column->addWidget(label);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (!changes_.empty()) {
        auto* list = new QListWidget;
        list->setObjectName(texts.objectPrefix + QStringLiteral("Changes"));
        list->setAccessibleName(QStringLiteral("Changed point values"));
        for (const PointChange& c : changes_)
            list->addItem(QStringLiteral("%1 (%2): %3 → %4")
                              .arg(placeOf(c.key), c.key, shown(c.oldText), shown(c.newText)));
        // Allows 24 pixels a row plus 8, for ten rows at most: 3 changes give 80, 30 changes give
        // 248. Beyond that the list scrolls instead of demanding more height.
        list->setMinimumHeight(std::min(int(changes_.size()), 10) * 24 + 8);
        column->addWidget(list, 1);
        QPushButton* cancel =
            textButton(QStringLiteral("Cancel"), texts.objectPrefix + QStringLiteral("Cancel"));
        QPushButton* confirmButton =
            textButton(texts.confirmLabel, texts.objectPrefix + QStringLiteral("Confirm"));
        connect(cancel, &QPushButton::clicked, this, [this] { Navigator::closeDialogOf(this); });
        connect(confirmButton, &QPushButton::clicked, this, [this] { confirm(); });
        buttons->addWidget(cancel);
        buttons->addWidget(confirmButton);
        confirmButton->setDefault(true);
    } else {
        // Named with the same "Cancel" suffix as above, so the button that dismisses the dialog is
        // found under one object name in both cases.
        QPushButton* close =
            textButton(QStringLiteral("Close"), texts.objectPrefix + QStringLiteral("Cancel"));
        connect(close, &QPushButton::clicked, this, [this] { Navigator::closeDialogOf(this); });
        buttons->addWidget(close);
    }
    column->addLayout(buttons);

    if (texts.refused) {
        // Reports the refusal to assistive technology as an alert, because the label does not take
        // the focus.
        QAccessibleEvent alert(label, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

namespace {

// A refused file yields no changes, which leaves the review without a confirm button.
std::vector<PointChange> importChanges(const PointFileRead& read) {
    return read.error.isEmpty() ? pointTableChanges(currentTable(), read)
                                : std::vector<PointChange>{};
}

PointChangeReview::Texts importTexts(const QString& fileName, const PointFileRead& read,
                                     std::size_t changes) {
    PointChangeReview::Texts texts{.objectPrefix = QStringLiteral("pointImport"),
                                   .title = QStringLiteral("Import Point Table"),
                                   .message = {},
                                   .refused = !read.error.isEmpty(),
                                   .confirmLabel = QStringLiteral("Import")};
    // The refusal has to be tested first: a refused file also has zero changes and would otherwise
    // be reported as holding the same values.
    if (texts.refused)
        texts.message = QStringLiteral("%1 is not a point table and was not imported. %2")
                            .arg(fileName, read.error);
    else if (changes == 0)
        texts.message =
            QStringLiteral("%1 holds the same values as this desk's point table.").arg(fileName);
    else
        texts.message =
            QStringLiteral("%1 changes %2 of the 56 point values:").arg(fileName).arg(changes);
    return texts;
}

}  // namespace

// The base class needs both the count for its message and the list itself, so the changes are
// computed twice. Both come from the same table, as no event is handled in between.
PointFileImport::PointFileImport(const QString& fileName, const PointFileRead& read,
                                 QWidget* parent)
    : PointChangeReview(importTexts(fileName, read, importChanges(read).size()),
                        importChanges(read), parent) {
    setObjectName(QStringLiteral("pointFileImport"));
}

// Without the box a click does nothing. When storing fails, the dialog stays open with its list,
// so the user can try again or cancel; it is closed only after a success.
void PointFileImport::confirm() {
    if (!DB::rankPoint) return;
    try {
        storePointChanges(*DB::rankPoint, changes_);
    } catch (const std::exception& e) {
        snack(QStringLiteral("Could not store the imported point table: %1")
                  .arg(QString::fromUtf8(e.what())),
              theme::failure);
        return;
    }
    snack(QStringLiteral("Point table imported: %1 values changed").arg(changes_.size()));
    Navigator::closeDialogOf(this);
}
