#include "view/results/results.h"

#include <boxstore/error.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "api/api.h"
#include "api/outbox.h"
#include "components/common/certificate_preview.h"
#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/data_age.h"
#include "components/common/icons.h"
#include "components/common/input_deco.h"
#include "components/common/print_preview.h"
#include "components/common/snack.h"
#include "components/common/still_rows.h"
#include "components/common/theme.h"
#include "functions/scoring/ranked_index.h"
#include "functions/scoring/results.h"
#include "functions/search.h"
#include "functions/text.h"
#include "models/box_watch.h"
#include "models/db.h"
#include "view/flag_press.h"
#include "view/teams/list_rows.h"
#include "view/teams/section_bar.h"

Results::Results(QWidget* parent)
    : QWidget(parent), model_(new ResultsModel(this)), view_(new ResultsView) {
    setObjectName(QStringLiteral("results"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 8, 0);
    column->setSpacing(0);

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("resultsSearch"));
    search_->setPlaceholderText(QStringLiteral("Search programs"));
    search_->setAccessibleName(search_->placeholderText());
    decorateSearchField(search_, iconOf(QStringLiteral("search"), QColor(0, 0, 0, 138)), false);
    auto* searchBox = inputDeco(QString(), search_);
    searchBox->setContentsMargins(0, 0, 12, 0);
    column->addWidget(new DataAgeLine);
    column->addWidget(searchBox);
    column->addWidget(br(8));
    auto* sections = new SectionBar(programSectionChips(), section_);
    sections->setObjectName(QStringLiteral("resultsSections"));
    sections->setAccessibleName(QStringLiteral("Sections"));
    connect(sections, &SectionBar::selectedChanged, this, [this](const QString& key) {
        section_ = key;
        still_->cancel();
        showMatches(false);
    });
    column->addWidget(sections);
    column->addWidget(br(12));
    total_ = text(QStringLiteral("Total Entered: 0"),
                  {.color = theme::accent, .size = 16, .weight = 700});
    total_->setObjectName(QStringLiteral("totalEntered"));
    certificates_ = new FxIconLargeButton(
        QStringLiteral("star"),
        [this] {
            showCertificatePreview(
                certificatePrograms_,
                QStringLiteral("Certificates – %1 programs").arg(certificatePrograms_.size()));
        },
        QStringLiteral("Certificates"));
    certificates_->setObjectName(QStringLiteral("resultsCertificates"));
    certificates_->setAccessibleName(QStringLiteral("Certificates"));
    certificates_->setToolTip(
        QStringLiteral("Certificates of the announced programs the search shows"));
    auto* totalRow = new QHBoxLayout;
    totalRow->setContentsMargins(0, 0, 12, 0);
    totalRow->addWidget(total_);
    totalRow->addStretch(1);
    totalRow->addWidget(certificates_);
    column->addLayout(totalRow);
    column->addWidget(br(8));

    view_->setObjectName(QStringLiteral("resultsList"));
    view_->setAccessibleName(QStringLiteral("Results"));
    view_->setModel(model_);
    empty_ = emptyState(QStringLiteral("No Programs Found"), QStringLiteral("Fetch Programs"), [] {
        snack(QStringLiteral("Fetching Programs..."));
        getPrograms();
    });
    empty_->setObjectName(QStringLiteral("resultsEmpty"));
    noMatch_ = noMatchArea(QStringLiteral("resultsNoMatch"), noMatchText_);
    stack_ = new QStackedWidget;
    stack_->addWidget(view_);
    stack_->addWidget(empty_);
    stack_->addWidget(noMatch_);
    column->addWidget(stack_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commonLayout(content, QStringLiteral("results")));
    // The page opens with the search focused, ahead of the data's age line and its link.
    setFocusProxy(search_);

    // After an announcement the rows stay where they are while the pointer is on the list; a new
    // search is the office's own wish to see another order.
    still_ = new StillRows(
        view_, [this] { showMatches(true); },
        [this](const QString& id) {
            const int row = model_->rowOf(id);
            return row >= 0 ? model_->index(row, 0) : QModelIndex();
        });
    connect(search_, &QLineEdit::textChanged, this, [this] {
        still_->cancel();
        showMatches(false);
    });
    connect(view_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        expanded_.insert(index.data(ResultsModel::ProgramIdRole).toString());
    });
    connect(view_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        expanded_.remove(index.data(ResultsModel::ProgramIdRole).toString());
    });
    connect(view_->resultsDelegate(), &ResultsDelegate::announceRequested, this,
            &Results::announce);
    connect(view_->resultsDelegate(), &ResultsDelegate::printRequested, this,
            [](const QString& id) { showPrintPreview(QStringLiteral("result"), id); });
    // The rows read the programs and the participations, the open rows the students' names.
    watch_ =
        new BoxWatch({DB::program, DB::programList, DB::students, DB::certificateLayout}, this);
    connect(watch_, &BoxWatch::changed, this, &Results::rebuild);
    rebuild();
}

void Results::rebuild() {
    if (!DB::program || !DB::programList) return;
    all_ = orderResults(readRecords<ProgramObj>(*DB::program));
    // The name, then the id, folded on a worker for the search.
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(all_.size()));
    for (const ProgramObj& program : all_)
        texts << programSearchText(program.name, program.id, program.section);
    texts_.reset(std::move(texts));
    sharedNames_ = programsSharingName(*DB::program);
    // The entered programs and the participants come from one pass over the participations, so
    // the count, the check marks and the rows always tell of the same records.
    if (const auto index = RankedIndex::ofDb()) {
        ranked_ = index->rankedByProgram();
        entered_ = enteredPrograms(*ranked_);
    }
    total_->setText(QStringLiteral("Total Entered: ") + QString::number(entered_.size()));
    const QStringList earning =
        programsWithCertificates(storedLayout(DB::certificateLayout).layout.rule);
    earning_ = QSet<QString>(earning.begin(), earning.end());
    showMatches(true);
}

void Results::showMatches(bool keepScroll) {
    std::vector<ProgramObj> shown;
    for (const int i : texts_.programMatches(search_->text())) {
        const ProgramObj& program = all_[static_cast<std::size_t>(i)];
        if (section_ == QLatin1String("all") || program.section == section_)
            shown.push_back(program);
    }
    if (still_->holding()) {
        std::vector<QString> ids;
        ids.reserve(shown.size());
        for (const ProgramObj& program : shown) ids.push_back(program.id);
        std::vector<ProgramObj> held;
        held.reserve(shown.size());
        for (const std::size_t i : still_->arrange(ids)) held.push_back(std::move(shown[i]));
        shown = std::move(held);
    }
    const QString current = view_->currentIndex().data(ResultsModel::ProgramIdRole).toString();
    const QSet<QString> open = expanded_;
    const int scroll = view_->verticalScrollBar()->value();
    // The announced programs among the matches that give certificates, in the program box's order.
    std::vector<std::string> printable;
    for (const ProgramObj& program : shown)
        if (program.resultAnnounced == QLatin1String("1") && earning_.contains(program.id))
            printable.push_back(program.id.toStdString());
    std::sort(printable.begin(), printable.end());
    certificatePrograms_.clear();
    for (const std::string& id : printable) certificatePrograms_ << QString::fromStdString(id);
    certificates_->setEnabled(!certificatePrograms_.isEmpty());
    model_->reset(shown, ranked_, entered_, sharedNames_);
    const QString noMatch =
        model_->rowCount() == 0 ? noProgramsMatch(search_->text(), section_, true) : QString();
    showNoMatch(noMatchText_, noMatch);
    if (!DB::program || DB::program->count() == 0)
        stack_->setCurrentWidget(empty_);
    else
        stack_->setCurrentWidget(noMatch.isEmpty() ? static_cast<QWidget*>(view_) : noMatch_);
    for (const QString& id : open) {
        const int row = model_->rowOf(id);
        if (row >= 0) view_->reopen(model_->index(row, 0));
    }
    // The keyboard stays on the program it was on, wherever the program moved, while the list
    // stays where it was scrolled: a redraw after an announcement does not jump to the program.
    const int row = model_->rowOf(current);
    const QModelIndex again = row >= 0 ? model_->index(row, 0) : QModelIndex();
    if (keepScroll)
        keepPlace(view_, again, scroll);
    else if (again.isValid())
        view_->setCurrentIndex(again);
}

void Results::announce(const QString& programId) {
    // Asked first; once answered, saved and written to the outbox, then sent. The list follows
    // the box on the next turn of the event loop, whatever the server answers, with its rows
    // held where they are while the pointer is on it.
    askToAnnounce(programId, this, [this](const QString& id) {
        std::vector<QString> shown;
        for (int row = 0; row < model_->rowCount(); ++row) shown.push_back(model_->program(row).id);
        still_->hold(id, std::move(shown));
    });
}
