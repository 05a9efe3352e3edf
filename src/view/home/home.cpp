#include "view/home/home.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include "api/api.h"
#include "api/download_status.h"
#include "api/outbox.h"
#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/notice.h"
#include "components/common/theme.h"
#include "models/box_watch.h"
#include "models/db.h"
#include "view/home/dashboard_status.h"
#include "view/home/store_notices.h"
#include "view/index.h"

namespace {

// In the order of FestData.
const char* const kLineNames[] = {"statusPrograms", "statusStudents", "statusTeams",
                                  "statusParticipations"};
const char* const kHeldNames[] = {"Programs", "Students", "Teams", "Participations"};

TextStyle textStyle(const QColor& color, int weight = 400,
                    std::optional<qreal> size = std::nullopt) {
    return {.color = color, .italic = false, .size = size, .weight = weight};
}

// One line of the panel: it never wraps, the panel is as wide as its longest line.
QLabel* line(const QString& objectName, const TextStyle& style) {
    QLabel* label = text(QString(), style);
    label->setObjectName(objectName);
    label->setWordWrap(false);
    return label;
}

// Sets a label's text and, when it changed, its accessible name, so that screen readers read
// the new text.
void setLine(QLabel* label, const QString& value) {
    if (label->text() == value) return;
    label->setText(value);
    label->setAccessibleName(value);
}

}  // namespace

Home::Home(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home"));

    auto* sync = new FxIconLargeButton(
        QStringLiteral("sync"), [] { syncParticipation(); }, QStringLiteral("Sync Participation"),
        theme::accent);
    sync->setObjectName(QStringLiteral("syncParticipation"));
    // The downloads of a new first screen, where a new user looks for them. The page stays: a
    // new first screen would fade in from white over the page it replaces.
    auto* everything = new FxIconLargeButton(
        QStringLiteral("download"), [this] { downloadEverything(); },
        QStringLiteral("Download everything"));
    everything->setObjectName(QStringLiteral("downloadEverything"));
    everything_ = everything;
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addWidget(sync);
    buttons->addWidget(everything);

    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("homeStatus"));
    panel->setAccessibleName(QStringLiteral("Status"));
    panel->setStyleSheet(QStringLiteral("#homeStatus { background: white; border-radius: 10px; }"));
    panel->setMinimumWidth(440);
    panel->setMaximumWidth(640);
    auto* rows = new QGridLayout(panel);
    rows->setContentsMargins(24, 18, 24, 18);
    rows->setHorizontalSpacing(18);
    rows->setVerticalSpacing(6);
    rows->setColumnStretch(2, 1);
    int row = 0;
    rows->addWidget(text(QStringLiteral("Status"), textStyle(theme::accent, 700, 18)), row++, 0, 1,
                    4);
    const DashboardStatus first = readDashboardStatus();
    for (int i = 0; i < 4; ++i) {
        rows->addWidget(text(first.data[std::size_t(i)].label, textStyle(theme::onBackground, 700)),
                        row, 0);
        dataLabels_[i][0] = line(QString::fromLatin1(kLineNames[i]) + QStringLiteral("Count"),
                                 textStyle(theme::onBackground));
        dataLabels_[i][1] =
            line(QString::fromLatin1(kLineNames[i]), textStyle(theme::onBackground));
        rows->addWidget(dataLabels_[i][0], row, 1);
        rows->addWidget(dataLabels_[i][1], row, 2);
        // While a download of this data runs: it can be ended here (a reply that trickles would
        // otherwise hold its line until its deadline).
        cancel_[i] = textButton(QStringLiteral("Cancel"),
                                QStringLiteral("cancel") + QLatin1String(kHeldNames[i]));
        cancel_[i]->setAccessibleName(
            QStringLiteral("Cancel the %1 download").arg(festDataName(FestData(i))));
        connect(cancel_[i], &QPushButton::clicked, this,
                [i] { DownloadStatus::instance().cancel(FestData(i)); });
        cancel_[i]->hide();
        rows->addWidget(cancel_[i], row++, 3, Qt::AlignRight);
        // A failure's text (the platform's error, a URL) may be long: it wraps under the line.
        auto* failure = new WrappedLabel;
        applyTextStyle(failure, textStyle(theme::failure));
        failure->setObjectName(QString::fromLatin1(kLineNames[i]) + QStringLiteral("Failure"));
        failure->hide();
        failures_[i] = failure;
        rows->addWidget(failure, row++, 1, 1, 3);
    }
    rows->addWidget(br(6), row++, 0);
    results_ = line(QStringLiteral("statusResults"), textStyle(theme::onBackground));
    announced_ = line(QStringLiteral("statusAnnounced"), textStyle(theme::onBackground));
    rows->addWidget(results_, row++, 0, 1, 4);
    rows->addWidget(announced_, row++, 0, 1, 4);
    rows->addWidget(br(6), row++, 0);
    pending_ = line(QStringLiteral("statusPending"), textStyle(theme::onBackground, 700));
    pending_->setWordWrap(false);
    sendNow_ = textButton(QStringLiteral("Send now"), QStringLiteral("sendNow"));
    connect(sendNow_, &QPushButton::clicked, this, [] {
        if (Outbox* outbox = Outbox::current()) outbox->sendNow();
    });
    rows->addWidget(pending_, row, 0, 1, 3);
    rows->addWidget(sendNow_, row++, 3, Qt::AlignRight);
    reapplied_ = line(QStringLiteral("statusReapplied"), textStyle(theme::secondaryText));
    reapplied_->setWordWrap(true);
    rows->addWidget(reapplied_, row++, 0, 1, 4);
    downloadAll_ = line(QStringLiteral("statusDownloadAll"), textStyle(theme::primary, 700));
    downloadAll_->hide();
    rows->addWidget(downloadAll_, row++, 0, 1, 4);

    // The button stays in the middle of the page: the rows above and below it share the spare
    // height equally, and the panel hangs from the top of the lower one.
    auto* content = new QWidget;
    auto* centre = new QGridLayout(content);
    centre->setRowStretch(0, 1);
    centre->setRowStretch(2, 1);
    centre->addLayout(buttons, 1, 0, Qt::AlignCenter);
    // The notices of held replies, above the panel.
    auto* notices = notices_ = new QWidget;
    notices->setObjectName(QStringLiteral("homeNotices"));
    auto* noticeColumn = new QVBoxLayout(notices);
    noticeColumn->setContentsMargins(0, 0, 0, 10);
    noticeColumn->setSpacing(10);
    for (int i = 0; i < 4; ++i) {
        auto* notice = new Notice;
        notice->setObjectName(QStringLiteral("held") + QLatin1String(kHeldNames[i]));
        QPushButton* replace =
            notice->addButton(QStringLiteral("Replace with the server's empty list"),
                              QStringLiteral("replaceHeld") + QLatin1String(kHeldNames[i]));
        connect(replace, &QPushButton::clicked, this,
                [i] { DownloadStatus::instance().replaceWithHeld(FestData(i)); });
        notice->hide();
        noticeColumn->addWidget(notice);
        held_[i] = notice;
    }
    // Notices and panel share one column, as wide as the page allows up to the panel's largest
    // width and centred by stretches rather than by an alignment: a layout measures the height of
    // wrapped text at the width it gives, and an aligned widget is narrowed after being measured
    // at the whole width, which would cut its last lines off.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("homeColumn"));
    column->setMinimumWidth(panel->minimumWidth());
    column->setMaximumWidth(panel->maximumWidth());
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(storeRecoveryNotices());
    stack->addWidget(notices);
    stack->addWidget(panel);
    auto* across = new QHBoxLayout;
    across->addStretch(1);
    across->addWidget(column, 1000);
    across->addStretch(1);
    auto* below = new QVBoxLayout;
    below->addSpacing(28);
    below->addLayout(across);
    below->addStretch(1);
    centre->addLayout(below, 2, 0);
    centre->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);

    // Notices and long failures can make the page taller than a small window: it scrolls then.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("homeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commonLayout(scroll, QStringLiteral("home"), 0));

    // One watch for every box the panel reads: changes to several in one turn are one redraw.
    connect(
        new BoxWatch({DB::program, DB::students, DB::campus, DB::programList, DB::outbox}, this),
        &BoxWatch::changed, this, [this] {
            readable_.reset();
            redraw();
        });
    DownloadStatus& downloads = DownloadStatus::instance();
    connect(&downloads, &DownloadStatus::refilled, this, &Home::scheduleRedraw);
    connect(&downloads, &DownloadStatus::participationRunningChanged, this, &Home::scheduleRedraw);
    connect(&downloads, &DownloadStatus::failuresChanged, this, &Home::scheduleRedraw);
    connect(&downloads, &DownloadStatus::heldChanged, this, &Home::scheduleRedraw);
    connect(&downloads, &DownloadStatus::runningChanged, this, &Home::scheduleRedraw);
    if (Outbox* outbox = Outbox::current()) {
        connect(outbox, &Outbox::changed, this, &Home::scheduleRedraw);
        connect(outbox, &Outbox::reapplied, this, &Home::scheduleRedraw);
    }
    redraw();
}

void Home::downloadEverything() {
    if (downloadStep_ != 0) return;
    downloadStarted_ = QDateTime::currentDateTime();
    QPointer<Home> self(this);
    initFunctions(
        [self] {
            if (self) self->showDownloadStep(kStoringStep);
        },
        [self](int step) {
            if (self) self->showDownloadStep(step);
        });
}

void Home::showDownloadStep(int step) {
    // Records stored, failures and held replies all redraw the panel, which ends the last step.
    if (step == kStoringStep && downloadsSettledSince(downloadStarted_)) step = 0;
    downloadStep_ = step;
    everything_->setEnabled(step == 0);
    if (step > 0) setLine(downloadAll_, downloadAllText(step));
    downloadAll_->setVisible(step > 0);
}

void Home::scheduleRedraw() {
    if (redrawPending_) return;
    redrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        redrawPending_ = false;
        redraw();
    });
}

void Home::redraw() {
    if (!readable_) readable_ = readableCounts();
    const DashboardStatus s = readDashboardStatus(&*readable_);
    bool anyHeld = false;
    for (int i = 0; i < 4; ++i) {
        const DataLine& data = s.data[std::size_t(i)];
        setLine(dataLabels_[i][0], recordsText(data.records));
        setLine(dataLabels_[i][1], downloadText(data));
        cancel_[i]->setVisible(data.running.has_value());
        // The failure is read with the line it belongs to: "Participations: 12 records, … —
        // last try failed at …".
        failures_[i]->setText(failureText(data));
        failures_[i]->setToolTip(failures_[i]->text());
        failures_[i]->setAccessibleName(data.failure ? lineSummary(data) : QString());
        failures_[i]->setVisible(data.failure.has_value());
        if (data.held) held_[i]->setText(heldReplyText(FestData(i), *data.held));
        held_[i]->setVisible(data.held.has_value());
        anyHeld = anyHeld || data.held.has_value();
    }
    notices_->setVisible(anyHeld);
    setLine(results_, QStringLiteral("Results recorded: %1").arg(s.resultsRecorded));
    setLine(announced_, QStringLiteral("Announced programs: %1").arg(s.announcedPrograms));
    setLine(pending_, pendingText(s.pendingChanges));
    // The colour goes through the style sheet: a palette set after the label was first polished
    // is thrown back to the polished one whenever the style polishes the label again.
    const QString colour =
        QStringLiteral("color: %1;")
            .arg((s.pendingChanges > 0 ? theme::failure : theme::confirmed).name());
    if (pending_->styleSheet() != colour) pending_->setStyleSheet(colour);
    sendNow_->setEnabled(s.pendingChanges > 0 && !s.sending && Outbox::current());
    const QString note = reappliedText(s);
    setLine(reapplied_, note);
    reapplied_->setVisible(!note.isEmpty());
    if (downloadStep_ == kStoringStep) showDownloadStep(kStoringStep);
}
