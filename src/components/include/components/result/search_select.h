#pragma once
// The participant picker of the result entry: SearchSelect, the dialog body that lists one
// program's participants with a search, and SearchSelectFormField, the field that shows the
// choice and opens the picker (searchDropDown, components/result/drop.h).
//
// Keyboard: the search field has the focus when the picker opens; Up and Down move the current
// row, Enter chooses it; Escape closes the picker only. Object names for tests and tools:
// "searchSelectTitle", "searchSelectProgram" (the program's name under the title, with its id when
// another program shares name and section), "searchSelectSearch", "searchSelectList",
// "searchSelectNothing", "searchSelectDone".

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "components/result/participants.h"
#include "functions/search.h"

class BoxWatch;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class ParticipantListModel;

using ParticipantCallback = std::function<void(const ParticipantEntry&)>;

// The icon shown on each row for a kind of item: "book", "author", "publisher", "category",
// "member" have their own; any other kind ("participant" among them) a right-pointing chevron.
QString iconForKind(const QString& kind);

class SearchSelect : public QWidget {
    Q_OBJECT
public:
    // Lists the participations of `programId` from DB::programList (names, teams and Morvane IDs
    // from DB::students, team names from DB::campus), each with its recorded result (resultText)
    // in grey at the end of the name's line and its team and Morvane ID in grey under the name,
    // every text whole (wrapped where the row is too narrow); each row is read out as
    // participantLine gives it. It redraws
    // once per event-loop turn after any change of those boxes, keeping the search text (the rows
    // are its matches among the new entries) and the current entry. The search matches the entry's
    // text form (entryText) or the Morvane ID, as functions/search.h compares texts. `onSelect`
    // runs with the chosen entry, then the picker closes.
    SearchSelect(ParticipantCallback onSelect, const QString& programId,
                 const QString& title = QStringLiteral("Select Participant"),
                 const QString& kind = QStringLiteral("participant"), QWidget* parent = nullptr);
    ~SearchSelect() override;

    QString programId() const { return programId_; }
    QString kind() const { return kind_; }
    QString title() const { return title_; }
    // The entries shown, in full-list order.
    std::vector<ParticipantEntry> displayed() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void search(const QString& text);
    void showDisplayed(std::vector<int> rows);
    void choose(int displayedRow);

    ParticipantCallback onSelect_;
    QString programId_;
    QString title_;
    QString kind_;
    std::vector<ParticipantEntry> full_;
    SearchTexts texts_;    // each entry's text form and Morvane ID, for the search
    QStringList details_;  // each entry's team name and Morvane ID, shown after its label
    QLineEdit* search_;
    QListView* list_;
    QLabel* nothing_;
    QStackedWidget* area_;
    ParticipantListModel* model_;
    BoxWatch* watch_ = nullptr;
};

// The bordered, full-width field of the entry form: "Select Participant" until a participant is
// chosen, then who was chosen as participantLine gives it ("name · team · Morvane ID · result"),
// on two lines where one is too short. A click or Space opens the picker over the dialog; the
// choice is shown and handed to `onSelect`. Its accessible name is "Participant"; its accessible
// description is the text it shows.
class SearchSelectFormField : public QAbstractButton {
    Q_OBJECT
public:
    SearchSelectFormField(ParticipantCallback onSelect, const QString& programId,
                          const QString& hint = QStringLiteral("Select Participant"),
                          const QString& kind = QStringLiteral("participant"),
                          QWidget* parent = nullptr);

    // What the field shows; empty shows the hint.
    void setShownText(const QString& text);
    // A validation message in red under the field, whose outline turns red too; empty hides it.
    // A click on the message is no click on the field.
    void setErrorText(const QString& message);
    QString errorText() const { return error_; }
    // Keeps the message's line under the field while there is no message, so that nothing below
    // the field moves when one comes or goes.
    void reserveMessageLine();
    QString shownText() const { return text().isEmpty() ? hint_ : text(); }
    QString hint() const { return hint_; }
    QString programId() const { return programId_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void openPicker();
    // The bordered box, above the message line.
    QRect boxRect() const;
    int boxHeight() const;

    ParticipantCallback onSelect_;
    QString hint_;
    QString kind_;
    QString programId_;
    QString error_;
    bool lineReserved_ = false;
};
