#pragma once
// The results screen: a search by words over program names, ids and sections and the section
// chips (All, Minor ... Senior), which narrow the list together ("No programs match “…”" when
// they leave none), "Total Entered: " with the number of
// programs that have a ranked participation, and the expandable list of the programs with ranked
// participants, announced ones first. The announce control asks first (askToAnnounce), then
// changes the program record and tells the server without waiting, and offers Undo; the rows
// stay where they are while the pointer is on the list (StillRows). "Print Result" opens the
// program's result document. Redrawn once per event-loop turn after any change of the programs,
// the participations or the students, keeping the search text (the rows shown are its matches
// among the new records), the open rows, the current row and the scroll position.
//
// "Certificates" prints the certificates of the announced programs among the search's matches, in
// the program box's order; it is enabled while somebody in one of them earns a certificate.
//
// The search field is the screen's focus proxy: it has the focus when the screen opens.
//
// Object names: "resultsSearch" (the text field), "resultsSections" (a SectionBar, buttons
// "section_<key>"), "totalEntered", "resultsCertificates", "resultsList" (a ResultsView),
// "resultsNoMatch" (its label "noMatch"), "resultsEmpty" (with "emptyMessage" and "emptyAction").

#include <QSet>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "functions/search.h"
#include "models/records.h"
#include "view/results/results_list.h"

class BoxWatch;
class FxIconLargeButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class StillRows;

class Results : public QWidget {
    Q_OBJECT
public:
    explicit Results(QWidget* parent = nullptr);

    ResultsView* list() const { return view_; }
    ResultsModel* model() const { return model_; }

private:
    // Reads and orders the programs and the participations again, updates "Total Entered", then
    // showMatches().
    void rebuild();
    // Shows the programs whose name or id matches the search text, keeping the rows that were open
    // (and the scroll position when `keepScroll`).
    void showMatches(bool keepScroll);
    void announce(const QString& programId);

    QSet<QString> entered_;
    QSet<QString> sharedNames_;  // programs told apart by their id (programsSharingName)
    std::vector<ProgramObj> all_;
    SearchTexts texts_;  // name, id and section of each of all_, for the search
    QString section_ = QStringLiteral("all");  // the chip chosen
    std::shared_ptr<const RankedByProgram> ranked_;
    QSet<QString> expanded_;           // ids of the programs whose rows are open
    QSet<QString> earning_;            // ids of the programs in which somebody earns a certificate
    QStringList certificatePrograms_;  // what "Certificates" prints now
    FxIconLargeButton* certificates_;
    QLineEdit* search_;
    QLabel* total_;
    ResultsModel* model_;
    ResultsView* view_;
    QWidget* empty_;
    QWidget* noMatch_;
    QLabel* noMatchText_;
    QStackedWidget* stack_;
    BoxWatch* watch_ = nullptr;
    StillRows* still_ = nullptr;
};
