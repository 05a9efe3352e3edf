#pragma once
// A team's view, the body of the dialog a standings row opens: "Team Points - " with the sum of
// the five section sums and a tile per section (before a point table is imported, "Team Points"
// and the no-points notice instead), and the team's members (a tap opens the student's
// view on top). Computed afresh once per event-loop turn after any change of the participations,
// programs, point table or students (buildFollowing), keeping the members list's scroll position.
//
// Object names: "teamPointsHeading", "pointCell" tiles or "noPointsNotice", "membersList" or
// "noMembers".

#include <QString>
#include <QWidget>

#include "models/records.h"

class SingleTeamView : public QWidget {
    Q_OBJECT
public:
    explicit SingleTeamView(const TeamObj& team, QWidget* parent = nullptr);
    const TeamObj& team() const { return team_; }

private:
    void build();

    TeamObj team_;
};

// One labelled number tile: `label` in small grey text above `value` in large bold text, on a
// white card with soft shaded edges. Children "pointCellLabel" and "pointCellValue".
QWidget* pointCell(const QString& label, const QString& value);
