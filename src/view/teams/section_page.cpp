/*
 * Lays out a page with section buttons, a notice, and either a list or an empty message, and keeps
 * it in step with the watched data. A pressed section or a change reported by watch_ leads to
 * redraw, which has recompute refresh the rows, picks what the stack shows and then restores the
 * user's place.
 */
#include "view/teams/section_page.h"

#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/flow_layout.h"
#include "components/common/notice.h"
#include "functions/scoring/points.h"
#include "models/box_watch.h"
#include "models/db.h"
#include "view/teams/list_rows.h"
#include "view/teams/no_points_notice.h"
#include "view/teams/section_bar.h"

SectionPage::SectionPage(Setup setup, QWidget* parent) : QWidget(parent), filter_(setup.selected) {
    setObjectName(setup.objectName);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 8, 0);
    column->setSpacing(0);

    // The section buttons, then what the screen puts at the right end; in a narrow window that
    // goes to a line of its own, and the buttons wrap, rather than being squeezed.
    auto* topRow = new QWidget;
    topRow->setObjectName(QStringLiteral("sectionRow"));
    auto* top = new FlowLayout(topRow, 16, 10);
    top->setContentsMargins(0, 0, 12, 0);
    top->setLastItemAtRightEnd(setup.trailing != nullptr);
    sections_ = new SectionBar(setup.sections, filter_);
    top->addWidget(sections_);
    if (setup.trailing) top->addWidget(setup.trailing);
    column->addWidget(topRow);
    column->addWidget(br(16));
    // Until a point table is imported every figure would be 0: the page says why instead.
    noPoints_ = noPointsNotice();
    // Hidden until redraw has looked at the point table.
    noPoints_->hide();
    column->addWidget(noPoints_);
    column->addWidget(br(12));

    // browsingList does not take ownership of the model, so the page does.
    setup.model->setParent(this);
    list_ = browsingList(setup.model, setup.delegate, [this](int row) { open(row); });
    list_->setObjectName(setup.listName);
    list_->setAccessibleName(setup.listLabel);
    empty_ = emptyState(setup.emptyMessage, setup.emptyButton, std::move(setup.emptyAction));
    empty_->setObjectName(setup.emptyName);
    stack_ = new QStackedWidget;
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    column->addWidget(stack_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commonLayout(content, setup.menuKey));

    // Listens to sectionPressed and not selectedChanged, so pressing the current section again
    // redraws too.
    connect(sections_, &SectionBar::sectionPressed, this, [this](const QString& key) {
        filter_ = key;
        redraw();
    });
    watch_ = new BoxWatch(setup.watched, this);
    connect(watch_, &BoxWatch::changed, this, &SectionPage::redraw);
}

void SectionPage::redraw() {
    QAbstractItemModel* model = list_->model();
    // The current row's key and the scroll value are read before recompute, which may replace the
    // rows. pointsShown_ is also set ahead of it, so that it can rely on the new value.
    const QString current = list_->currentIndex().data(rowrole::Key).toString();
    const int scroll = list_->verticalScrollBar()->value();
    pointsShown_ = DB::rankPoint && pointsConfigured(*DB::rankPoint);
    noPoints_->setVisible(!pointsShown_);
    const bool any = recompute();
    stack_->setCurrentWidget(any ? static_cast<QWidget*>(list_) : empty_);
    QModelIndex again;
    // Looks the row up by key because its number may have changed: a row that was third may now be
    // fifth. If its key is empty or gone, again stays invalid and only the scroll position is
    // restored.
    for (int row = 0; !current.isEmpty() && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(rowrole::Key).toString() == current) {
            again = index;
            break;
        }
    }
    keepPlace(list_, again, scroll);
    // Emitted last, when rows, visible widget and scroll position are settled.
    emit redrawn();
}
