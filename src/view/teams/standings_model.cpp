/*
 * Serves one shared, read-only standings snapshot to a list view. reset() brings in the snapshot
 * together with the section and the tag switch, and data() works out a row's texts from those
 * three whenever it is asked. Until a snapshot is set there are no rows.
 */
#include "standings_model.h"

#include "view/teams/list_rows.h"

void StandingsModel::reset(std::shared_ptr<const Standings> standings, const QString& filter,
                           bool points) {
    // All three fields change inside one model reset, so a view never pairs the new standings with
    // the old section's totals.
    beginResetModel();
    standings_ = std::move(standings);
    filter_ = filter;
    points_ = points;
    endResetModel();
}

int StandingsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !standings_) return 0;
    return static_cast<int>(standings_->size());
}

QVariant StandingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !standings_ || index.row() >= rowCount()) return {};
    const StandingsEntry& entry = (*standings_)[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return entry.team.name + QStringLiteral(" - ") + entry.team.campusId;
        case rowrole::Icon:
            return QStringLiteral("person");
        case rowrole::Key:
            return entry.team.campusId;
        case rowrole::Trailing:
            return points_ ? QString::number(entry.pointsFor(filter_)) : QString();
        case Qt::AccessibleTextRole:
            if (!points_) return entry.team.name + QStringLiteral(" - ") + entry.team.campusId;
            return QStringLiteral("%1 - %2, %3 points")
                .arg(entry.team.name, entry.team.campusId)
                .arg(entry.pointsFor(filter_));
        default:
            return {};
    }
}
