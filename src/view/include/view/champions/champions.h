#pragma once
// The champions screen: the five section buttons ("Minor" selected at every visit) and the
// students of the selected section ranked by the points of their individual results, announced
// or not: each row shows the place (equal points share one), the name, the team's name and the
// Morvane ID, and the points. A tap opens the student's view. "Print" opens the preview of the
// champions document of the section, as the list shows it (off while the section has none).
// Computed afresh once per event-loop turn after any change of the participations, programs,
// students, teams or point table, and at every press of a section button (SectionPage).
//
// Object names: "champions", "sectionBar" (its buttons "section_<key>"), "printChampions",
// "championsList", "championsEmpty" (with "emptyMessage" and "emptyAction"); the preview is
// "championsPrintPreview".

#include "functions/scoring/standings.h"
#include "view/teams/section_page.h"

class ChampionsModel;
class DialogOverlay;

class Champions : public SectionPage {
    Q_OBJECT
public:
    explicit Champions(QWidget* parent = nullptr);

    // Opens the print preview of the champions document of the rows on show.
    DialogOverlay* showPrint();

protected:
    bool recompute() override;
    void open(int row) override;

private:
    ChampionsModel* model() const;
    void openStudent(int row);
};
