#pragma once
// The champions screen: the five section buttons ("Minor" selected at every visit) and the
// students of the selected section ranked by the points of their individual results, announced
// or not. A tap opens the student's view. Drawn when built and when another section is chosen;
// it watches no box.
//
// Object names: "sectionBar" (its buttons "section_<key>"), "championsList", "championsEmpty"
// (with "emptyMessage" and "emptyAction").

#include <QWidget>
#include <vector>

#include "functions/scoring/standings.h"

class QListView;
class QStackedWidget;
class SectionBar;
class ChampionsModel;

class Champions : public QWidget {
    Q_OBJECT
public:
    explicit Champions(QWidget* parent = nullptr);

    QString sectionFilter() const { return filter_; }

private:
    void redraw();
    void openStudent(int row);

    QString filter_ = QStringLiteral("minor");
    SectionBar* sections_;
    ChampionsModel* model_;
    QListView* list_;
    QWidget* empty_;
    QStackedWidget* stack_;
};
