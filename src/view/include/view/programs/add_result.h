#pragma once
// The result entry dialog "ADD RESULT": pick a participant of one program, a grade and a rank,
// send the result to the server and, once the server has accepted it, store it in the
// participation box.
//
// The dialog probes the connection each time it is drawn and again every 5 seconds while the last
// answer was "not connected", so the offline chip leaves by itself when the network returns.
// Enter presses "Add Result" when it is enabled; Escape or a click outside closes the dialog.
// An upload still under way when the dialog closes completes, and on success its box write still
// happens; nothing touches the closed dialog.
//
// "Add Result" checks the form first: a missing participant, grade or rank shows its message
// under its field ("Please select a participant", "... a grade", "... a rank"), told as an alert.
// Then it downloads the participations (downloadParticipationNow, as Sync Participation does) so
// that another desk's change is seen before it is overwritten: when the participant's result on
// the server differs from what this desk showed when the participant was picked (and from what
// is about to be sent), it asks with the server's value (anotherDeskQuestion); when the download
// fails it says so and asks whether to send anyway. Then it asks (entry_guards.h), reading the
// participation box as the download left it: whether to replace the result the participant
// already has (not asked again after the other desk's question), then whether to give a rank
// another participant of the program already holds (ties are allowed when confirmed). Each question
// is a Question dialog over this one (components/common/question.h); a "no" sends nothing and keeps
// the choices. One press asks each question once: a double-click or a second Enter neither
// answers it nor opens another.
//
// While the upload is out, the slot under the button tells the seconds waited and, after
// kStopWaitingMs, offers "Stop waiting". Stopping, or an answer that did not come in time, ends
// the wait, keeps the choices and downloads the participations at once to settle it: "The
// server has stored A, 1 for NAME" (the form is then cleared, as after a confirmed result) or
// "The server has not stored it: Add Result sends it again" (settledText). An answer that comes
// after the dialog stopped waiting still stores an accepted result in the box.
//
// Every result sent is kept in the result history (functions/result_history.h) before its
// request leaves, with the result the box held before it, and its answer when it comes.
//
// When the server has accepted a result the dialog stores it under the participation's id (the
// record as the box holds it then, with the student's name, grade and rank) and notes it as
// confirmed (api/confirmed_changes.h), so that a download whose request left earlier does not
// undo it. When the box write fails, the form keeps its choices and a red message bar says so,
// so that a second press stores it. When the server refuses the result (or cannot be reached),
// red text under the button says that the result of NAME was not sent, why, and that nothing was
// stored; when no answer came in time it says that the result may or may not be stored and
// points to Sync Participation (uploadFailureText). The choices stay and the next upload clears
// the text.
//
// The dialog never moves under the pointer: the fields' messages and the busy indicator,
// confirmation and failure text have room kept for them, and the drop-downs' lists open where
// they leave "Add Result" in sight when the window allows. A failure text longer than its room
// wraps, and the room grows to hold it and keeps that size while the dialog is open.
//
// Object names: "addResultHeading", "addResultProgram", "addResultOffline", "searchSelectField",
// "addResultGrade", "addResultRank" (the combo boxes; their frames end in "Field"),
// "addResultButton", "addResultBusy", "addResultWaited" (what the busy dialog waits for, with
// the seconds), "addResultStopWaiting", "addResultConfirmation", "addResultFailure",
// "addResultSettled" (the server has stored it).

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <optional>

#include "components/result/participants.h"
#include "models/records.h"

class DialogOverlay;
class DropDown;
class QLabel;
class ResultChip;
class FxButtonLarge;
class OutlinedField;
class QComboBox;
class QPushButton;
class QTimer;
class SearchSelectFormField;
class SpinningLines;

class AddResult : public QWidget {
    Q_OBJECT
public:
    explicit AddResult(const ProgramObj& program, QWidget* parent = nullptr);

    // The state of the open form.
    const std::optional<ParticipantEntry>& chosen() const { return chosen_; }
    const std::optional<QString>& grade() const { return grade_; }
    const std::optional<QString>& rank() const { return rank_; }
    // Who the last stored result was for, with that result: participantLine of the entry.
    QString lastName() const { return lastName_; }
    bool busy() const { return busy_; }
    bool confirmed() const { return confirmed_; }
    // A question about the press is showing.
    bool asking() const { return asking_; }
    bool connected() const { return connected_; }
    const ProgramObj& program() const { return program_; }

    static constexpr int kConfirmationMs = 3000;
    static constexpr int kOfflineProbeMs = 5000;
    static constexpr int kStopWaitingMs = 5000;

    // What the busy dialog is doing: downloading before it sends, waiting for the server's
    // answer, or downloading to settle an answer that did not come.
    enum class Phase { Idle, Checking, Sending, Settling };
    Phase phase() const { return phase_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Brings the widgets in line with the state and starts a connectivity probe.
    void draw();
    void probe();
    // The form key: checks the participant and the two drop-downs (showing their messages) and
    // clears the drop-downs' shown choices.
    bool validateForm();
    void resetForm();
    void press();
    // The questions asked before sending, in this order; each is read from the box when asked.
    enum class Step { Replace, SharedRank, Send };
    void check(const ParticipantEntry& entry, const QString& grade, const QString& rank);
    void checked(bool fresh, const QString& failure, const ParticipantEntry& entry,
                 const QString& grade, const QString& rank);
    void confirmThenSend(Step step, const ParticipantEntry& entry, const QString& grade,
                         const QString& rank);
    void askThen(const QString& question, const QString& yes, const QString& no, Step next,
                 const ParticipantEntry& entry, const QString& grade, const QString& rank);
    void send(const ParticipantEntry& entry, const QString& grade, const QString& rank);
    void stopWaiting();
    void settle();
    void stored(const ParticipantEntry& entry, const QString& grade, const QString& rank);
    void refused(const QString& message);
    void showSettled(const QString& message);

    // The upload the dialog waits for (or settles).
    struct Sent {
        ParticipantEntry entry;
        QString grade;
        QString rank;
        QString historyKey;
    };

    ProgramObj program_;
    std::optional<ParticipantEntry> chosen_;
    std::optional<QString> grade_;
    std::optional<QString> rank_;
    QString lastName_;
    bool busy_ = false;
    Phase phase_ = Phase::Idle;
    std::optional<Sent> sent_;
    int sendNumber_ = 0;  // the latest upload; an answer to an earlier one comes too late
    QElapsedTimer waited_;
    bool confirmed_ = false;
    bool connected_ = true;
    bool asking_ = false;

    ResultChip* offline_;
    SearchSelectFormField* participant_;
    DropDown* gradeBox_;
    DropDown* rankBox_;
    OutlinedField* gradeField_;
    OutlinedField* rankField_;
    FxButtonLarge* button_;
    SpinningLines* spinner_;
    ResultChip* confirmation_;
    QLabel* failure_;
    QLabel* waitedLine_;
    QPushButton* stopWaiting_;
    QLabel* settled_;
    QTimer* waitTicker_;
    QWidget* slot_;  // where the busy indicator, the confirmation and the failure take turns
    QTimer* offlineProbe_;
};

// Opens "ADD RESULT" for `program` over the current screen, half as wide as the window. The
// returned overlay emits closed() when the dialog closes; null without a window.
DialogOverlay* addResult(const ProgramObj& program);
