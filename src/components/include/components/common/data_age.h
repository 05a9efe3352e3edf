#pragma once
// How old this desk's participations are, where the office reads or enters results (the program
// view, the participant picker, the results screen): another desk's results reach this one only
// through a download. When the participations were last downloaded more than kStaleAfter ago
// the line reads "Data from 14:02 (7 minutes ago) — Sync Participation" in the secondary
// colour; "Sync Participation" is a link that downloads them at once, as the dashboard's button
// does. When they have not been downloaded in this run at all (and no download is under way) it
// reads "Participations not downloaded since the application started — Sync Participation".
// Otherwise the line is hidden. It looks again every 30 seconds and after every participation
// download.
//
// Object name: "dataAge".

#include <QDateTime>
#include <QLabel>
#include <chrono>
#include <optional>

inline constexpr std::chrono::minutes kStaleAfter{5};

// The line's text for a last download at `last` (nothing: none in this run), seen at `now`;
// empty while the data is fresh or a first download is `running`.
QString dataAgeText(const std::optional<QDateTime>& last, const QDateTime& now, bool running);

class DataAgeLine : public QLabel {
    Q_OBJECT
public:
    explicit DataAgeLine(QWidget* parent = nullptr);

    // Reads the download status again and shows or hides the line.
    void refresh();
};
