#pragma once
// The rows of the standings list: one per entry of the standings, titled "name - campusId", with
// the total of the selected column as the trailing tag.

#include <QAbstractListModel>
#include <memory>

#include "functions/scoring/standings.h"

class StandingsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Without `points` the rows leave out their tags (no point table yet).
    void reset(std::shared_ptr<const Standings> standings, const QString& filter,
               bool points = true);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::shared_ptr<const Standings> standings_;
    QString filter_;
    bool points_ = true;
};
