/*
 * Puts recorded changes of results and flags into short English phrases, working only from the
 * change it is given and the clock. A full change text is the time followed by a body, and the
 * body joins the value before, the value sent, the server's answer and then the later values in
 * the order the change holds them. Result values are split into grade and rank and worded by
 * resultText, so history and picker use the same words.
 */
#include "components/result/history_text.h"

#include <QLocale>

#include "components/result/participants.h"

QString historyValueText(HistoryKind kind, const QString& value) {
    // Only the exact text "1" counts as on; any other value, the empty text included, reads as
    // off.
    const bool on = value == QLatin1String("1");
    switch (kind) {
        case HistoryKind::Result: {
            const auto [grade, rank] = splitResultValue(value);
            const QString t = resultText(grade, rank);
            // resultText is empty when neither part records anything, but a change needs words on
            // both sides of its arrow.
            return t.isEmpty() ? QStringLiteral("no grade, no rank") : t;
        }
        case HistoryKind::ResultDeclared:
            return on ? QStringLiteral("synced") : QStringLiteral("not synced");
        case HistoryKind::ResultAnnounced:
            return on ? QStringLiteral("announced") : QStringLiteral("not announced");
    }
    return value;
}

QString historyAnswerText(const HistoryChange& change) {
    switch (change.answer) {
        case HistoryAnswer::Stored:
            return QStringLiteral("stored by the server");
        case HistoryAnswer::Refused:
            return change.reason.isEmpty()
                       ? QStringLiteral("refused by the server")
                       : QStringLiteral("refused by the server: %1").arg(change.reason);
        case HistoryAnswer::Waiting:
            return QStringLiteral("no answer yet");
        case HistoryAnswer::Unknown:
            return QStringLiteral("no answer: not known whether the server stored it");
    }
    return {};
}

QString historyTime(const QDateTime& at) {
    const QDateTime local = at.toLocalTime();
    const QLocale english(QLocale::English);
    // Both sides of the comparison are local dates, so the day turns at local midnight. The fixed
    // English locale keeps month names from following the system's language.
    if (local.date() == QDate::currentDate()) return english.toString(local.time(), "HH:mm");
    return english.toString(local, QStringLiteral("d MMM HH:mm"));
}

QString historyChangeText(const HistoryChange& change) {
    return historyTime(change.at) + QLatin1Char(' ') + historyChangeBody(change);
}

QString historyChangeBody(const HistoryChange& change) {
    // The three texts go into one arg() call, which fills the places in a single pass; a "%1"
    // inside a refusal reason is therefore left as it is.
    QString text = QStringLiteral("%1 → %2 — %3")
                       .arg(historyValueText(change.kind, change.before),
                            historyValueText(change.kind, change.sent), historyAnswerText(change));
    for (const auto& [at, value] : change.later)
        text += QStringLiteral("; %1 changed to %2 elsewhere")
                    .arg(historyTime(at), historyValueText(change.kind, value));
    return text;
}

QString historyLine(const std::vector<HistoryChange>& newestFirst) {
    QStringList parts;
    for (const HistoryChange& c : newestFirst) parts << historyChangeText(c);
    return parts.join(QStringLiteral("; "));
}

QString historySubject(const HistoryChange& change) {
    switch (change.kind) {
        case HistoryKind::Result:
            // Without a recorded name the participation's id stands in, so the subject still
            // points to one participant.
            return change.name.isEmpty() ? change.participationId : change.name;
        case HistoryKind::ResultDeclared:
            return QStringLiteral("Result sync");
        case HistoryKind::ResultAnnounced:
            return QStringLiteral("Announcement");
    }
    return {};
}
