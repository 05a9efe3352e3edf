/*
 * Shows how old the downloaded participations are, with a link that starts a new download, and
 * hides itself while there is nothing to say. The wording is a plain function of the last refill,
 * the present time and whether a download runs. The label calls it again on a timer and on the
 * download status's signals, then turns the end of the text into the link.
 */
#include "components/common/data_age.h"

#include <QLocale>
#include <QTimer>

#include "api/download_status.h"
#include "components/common/theme.h"

namespace {

// Every non-empty text from dataAgeText() has to end with these words, because refresh() cuts them
// off by length and puts the link in their place.
const QString kLink = QStringLiteral("Sync Participation");

}  // namespace

QString dataAgeText(const std::optional<QDateTime>& last, const QDateTime& now, bool running) {
    if (!last) {
        if (running) return {};
        return QStringLiteral("Participations not downloaded since the application started — ") +
               kLink;
    }
    // Whole minutes, rounded down: 119 gives "over an hour ago" and 150 gives "2 hours ago". A
    // refill later than now gives a negative number or zero.
    const qint64 minutes = last->secsTo(now) / 60;
    if (minutes < kStaleAfter.count()) return {};
    const QString ago = minutes < 60    ? QStringLiteral("%1 minutes ago").arg(minutes)
                        : minutes < 120 ? QStringLiteral("over an hour ago")
                                        : QStringLiteral("%1 hours ago").arg(minutes / 60);
    const QLocale english(QLocale::English);
    const QString at = last->date() == now.date()
                           ? english.toString(last->time(), QStringLiteral("HH:mm"))
                           : english.toString(*last, QStringLiteral("d MMM HH:mm"));
    return QStringLiteral("Data from %1 (%2) — ").arg(at, ago) + kLink;
}

DataAgeLine::DataAgeLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("dataAge"));
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Setting the interaction flags changes the focus policy to strong focus, so this has to come
    // after them.
    setFocusPolicy(Qt::TabFocus);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, theme::secondaryText);
    setPalette(p);
    connect(this, &QLabel::linkActivated, this, [] { syncParticipation(); });
    auto* timer = new QTimer(this);
    // The text grows older without any signal, so it is also worked out every 30 seconds.
    timer->setInterval(30000);
    connect(timer, &QTimer::timeout, this, &DataAgeLine::refresh);
    timer->start();
    DownloadStatus& status = DownloadStatus::instance();
    connect(&status, &DownloadStatus::refilled, this, [this](FestData data) {
        if (data == FestData::Participations) refresh();
    });
    connect(&status, &DownloadStatus::participationRunningChanged, this, &DataAgeLine::refresh);
    refresh();
}

void DataAgeLine::refresh() {
    const DownloadStatus& status = DownloadStatus::instance();
    const QString shown = dataAgeText(status.lastRefill(FestData::Participations),
                                      QDateTime::currentDateTime(), status.participationRunning());
    if (shown.isEmpty()) {
        setVisible(false);
        return;
    }
    // Only the words before the link are escaped; the link's own markup is added afterwards.
    const QString plain = shown.left(shown.size() - kLink.size()).toHtmlEscaped();
    setText(plain + QStringLiteral("<a href=\"sync\" style=\"color:%1\">%2</a>")
                        .arg(theme::primary.name(), kLink));
    setAccessibleName(shown);
    // Not shown while it has no parent yet: it would open as a window of its own. A child is
    // shown with its parent.
    if (parentWidget()) setVisible(true);
}
