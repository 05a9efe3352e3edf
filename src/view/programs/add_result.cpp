#include "view/programs/add_result.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <stdexcept>

#include "api/api.h"
#include "api/confirmed_changes.h"
#include "api/download_status.h"
#include "components/common/controls.h"
#include "components/common/drop_down.h"
#include "components/common/icons.h"
#include "components/common/input_deco.h"
#include "components/common/navigation.h"
#include "components/common/question.h"
#include "components/common/snack.h"
#include "components/common/theme.h"
#include "components/result/announce.h"
#include "components/result/search_select.h"
#include "components/result/spinning_lines.h"
#include "data/tables.h"
#include "functions/result_history.h"
#include "functions/text.h"
#include "models/db.h"
#include "view/programs/entry_guards.h"

namespace {

using boxstore::Value;

const QString kAddLabel = QStringLiteral("Add Result");
const QString kBusyLabel = QStringLiteral("Updating Result...");
const QString kOfflineText = QStringLiteral("It seems you dont have a stable internet connection.");
const QString kConfirmPrefix = QStringLiteral("Updated Result of ");
const QString kNoParticipant = QStringLiteral("Please select a participant");
const QString kChecking = QStringLiteral("Checking for another desk's changes…");
const QString kSettling = QStringLiteral("Asking the server what it stored…");
// Two lines of text: the busy indicator, a confirmation of two lines and a short failure fit in
// it.
constexpr int kSlotHeight = 52;

DropDown* dropDown(const auto& table, const QString& name) {
    auto* box = new DropDown;
    for (const TableEntry& e : table)
        box->addItem(QString::fromUtf8(e.label.data(), static_cast<qsizetype>(e.label.size())),
                     QString::fromUtf8(e.value.data(), static_cast<qsizetype>(e.value.size())));
    box->setCurrentIndex(-1);
    box->setAccessibleName(name);
    return box;
}

// A copy of `map` with `field` set to `text`: replaced where it stands, or added at the end.
Value withField(const Value& map, const char* field, const QString& text) {
    Value::Map fields = map.asMap();
    const Value key(field);
    for (auto& [k, v] : fields) {
        if (k == key) {
            v = toValue(text);
            return Value::map(std::move(fields));
        }
    }
    fields.emplace_back(key, toValue(text));
    return Value::map(std::move(fields));
}

QString fieldText(const Value& map, const char* field) {
    const Value* v = map.isMap() ? map.find(field) : nullptr;
    return v && v->isText() ? QString::fromStdString(v->asText()) : QString();
}

// The participation as the box holds it now, with the student's name; nothing when it is not
// there or cannot be read (the caller then goes by what was picked).
std::optional<ParticipantEntry> entryNow(const QString& id) {
    if (!DB::programList || !DB::students) return std::nullopt;
    try {
        return storedEntry(id, *DB::programList, *DB::students, DB::campus);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// A rounded chip of white text (after an optional icon) on `color`. Its accessible name is its
// text, so a screen reader reading the alert reads the text.
class ResultChip : public QFrame {
public:
    ResultChip(const QColor& color, const QString& icon = {}) : label_(new QLabel) {
        setAttribute(Qt::WA_StyledBackground);
        setProperty("chip", true);
        setStyleSheet(QStringLiteral("*[chip=\"true\"] { background: %1; border-radius: 16px; } "
                                     "QLabel { color: white; background: transparent; }")
                          .arg(color.name()));
        setMinimumHeight(32);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(icon.isEmpty() ? 14 : 10, 6, 14, 6);
        row->setSpacing(8);
        if (!icon.isEmpty()) {
            auto* mark = new QLabel;
            mark->setObjectName(QStringLiteral("chipIcon"));
            mark->setProperty("icon", icon);
            mark->setPixmap(iconPixmap(icon, Qt::white, 20));
            row->addWidget(mark, 0, Qt::AlignVCenter);
        }
        // A long text (a name with its team and id) wraps onto a second line, not past the dialog.
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(true);
        row->addWidget(label_, 1);
    }
    void setText(const QString& shown) {
        // One line where the dialog has room for it, two where it has not.
        const QWidget* room = parentWidget();
        const int width = (room ? room->width() : 600) - 80;
        label_->setWordWrap(label_->fontMetrics().horizontalAdvance(shown) > width);
        label_->setText(shown);
        setAccessibleName(shown);
    }
    QString text() const { return label_->text(); }

private:
    QLabel* label_;
};

AddResult::AddResult(const ProgramObj& program, QWidget* parent)
    : QWidget(parent),
      program_(program),
      offline_(new ResultChip(theme::failure, QStringLiteral("wifi_off"))),
      participant_(nullptr),
      gradeBox_(dropDown(grades, QStringLiteral("Grade"))),
      rankBox_(dropDown(ranks, QStringLiteral("Rank"))),
      gradeField_(inputDeco(QStringLiteral("Grade"), gradeBox_)),
      rankField_(inputDeco(QStringLiteral("Rank"), rankBox_)),
      button_(new FxButtonLarge([this] { press(); }, kAddLabel)),
      spinner_(new SpinningLines(theme::accent)),
      confirmation_(new ResultChip(theme::accent, QStringLiteral("check_circle"))),
      failure_(new WrappedLabel),
      waitedLine_(new QLabel),
      stopWaiting_(
          textButton(QStringLiteral("Stop waiting"), QStringLiteral("addResultStopWaiting"))),
      settled_(new WrappedLabel),
      waitTicker_(new QTimer(this)),
      slot_(new QWidget),
      offlineProbe_(new QTimer(this)) {
    setObjectName(QStringLiteral("addResult"));
    setAccessibleName(QStringLiteral("ADD RESULT"));

    auto* heading = text(QStringLiteral("ADD RESULT"), {.size = 20, .weight = 700});
    heading->setObjectName(QStringLiteral("addResultHeading"));
    auto* name = text(program_.name, {.size = 26, .weight = 700});
    name->setObjectName(QStringLiteral("addResultProgram"));
    // A program whose name and section another shares is told apart by its id.
    if (DB::program && programsSharingName(*DB::program, {program_.id}).contains(program_.id))
        setTitleWithDetail(name, program_.name, programIdTag(program_.id));
    name->setWordWrap(true);
    auto* note =
        text(QStringLiteral("For security reasons, you need internet connection to add results."),
             {.color = theme::failure, .italic = true, .size = {}});
    note->setWordWrap(true);
    offline_->setText(kOfflineText);
    offline_->setObjectName(QStringLiteral("addResultOffline"));

    auto* participantLabel = text(QStringLiteral("Participant"), {.size = {}, .weight = 600});
    participant_ = new SearchSelectFormField(
        [this](const ParticipantEntry& entry) {
            chosen_ = entry;
            participant_->setErrorText(QString());
            draw();
        },
        program_.id);
    participantLabel->setBuddy(participant_);
    participant_->reserveMessageLine();

    gradeBox_->setObjectName(QStringLiteral("addResultGrade"));
    rankBox_->setObjectName(QStringLiteral("addResultRank"));
    gradeField_->setObjectName(QStringLiteral("addResultGradeField"));
    rankField_->setObjectName(QStringLiteral("addResultRankField"));
    const auto chosenFrom = [this](QComboBox* box, OutlinedField* field,
                                   std::optional<QString>& state) {
        connect(box, &QComboBox::activated, this, [this, box, field, &state](int index) {
            state = box->itemData(index).toString();
            field->setErrorText(QString());
            box->setAccessibleDescription(QString());
            draw();
        });
    };
    chosenFrom(gradeBox_, gradeField_, grade_);
    chosenFrom(rankBox_, rankField_, rank_);

    button_->setObjectName(QStringLiteral("addResultButton"));
    // As wide as its longer label, so that it keeps its place when "Updating Result..." shows.
    button_->setText(kBusyLabel);
    button_->setFixedWidth(button_->sizeHint().width());
    button_->setText(kAddLabel);
    spinner_->setObjectName(QStringLiteral("addResultBusy"));
    spinner_->setAccessibleName(kBusyLabel);
    confirmation_->setObjectName(QStringLiteral("addResultConfirmation"));
    failure_->setObjectName(QStringLiteral("addResultFailure"));
    failure_->setAlignment(Qt::AlignCenter);
    QPalette red = failure_->palette();
    red.setColor(QPalette::WindowText, theme::failure);
    failure_->setPalette(red);
    // The validation messages have their lines kept free, and the open lists leave the button
    // in sight: nothing moves under the pointer on its way to "Add Result".
    gradeField_->reserveMessageLine();
    rankField_->reserveMessageLine();
    gradeBox_->setKeepVisible(button_);
    rankBox_->setKeepVisible(button_);

    waitedLine_->setObjectName(QStringLiteral("addResultWaited"));
    waitedLine_->setTextFormat(Qt::PlainText);
    stopWaiting_->setAccessibleName(stopWaiting_->text());
    connect(stopWaiting_, &QPushButton::clicked, this, &AddResult::stopWaiting);
    settled_->setObjectName(QStringLiteral("addResultSettled"));
    settled_->setAlignment(Qt::AlignCenter);
    QPalette green = settled_->palette();
    green.setColor(QPalette::WindowText, theme::confirmed);
    settled_->setPalette(green);
    // The seconds waited go up while the upload is out.
    waitTicker_->setInterval(1000);
    connect(waitTicker_, &QTimer::timeout, this, &AddResult::draw);

    offlineProbe_->setInterval(kOfflineProbeMs);
    connect(offlineProbe_, &QTimer::timeout, this, &AddResult::probe);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(0);
    layout->addWidget(heading);
    layout->addWidget(br(8));
    layout->addWidget(name);
    layout->addWidget(br(6));
    layout->addWidget(note);
    layout->addWidget(br(8));
    layout->addWidget(offline_, 0, Qt::AlignLeft);
    layout->addWidget(br(16));
    layout->addWidget(participantLabel);
    layout->addWidget(br(6));
    layout->addWidget(participant_);
    layout->addWidget(br(8));
    layout->addWidget(gradeField_);
    layout->addWidget(br(12));
    layout->addWidget(rankField_);
    layout->addWidget(br(20));
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    layout->addWidget(br(10));
    // The busy indicator, the confirmation and the failure take turns in a slot of their own (two
    // lines tall), so the dialog keeps its height while they come and go. A longer failure grows
    // it (refused()).
    slot_->setMinimumHeight(kSlotHeight);
    auto* slotColumn = new QVBoxLayout(slot_);
    slotColumn->setContentsMargins(0, 0, 0, 0);
    auto* slotRow = new QHBoxLayout;
    slotRow->addStretch();
    slotRow->addWidget(spinner_);
    slotRow->addWidget(waitedLine_);
    slotRow->addWidget(stopWaiting_);
    slotRow->addWidget(confirmation_);
    slotRow->addStretch();
    slotColumn->addLayout(slotRow);
    slotColumn->addWidget(failure_);
    slotColumn->addWidget(settled_);
    layout->addWidget(slot_);

    setFocusProxy(participant_);
    draw();
}

void AddResult::draw() {
    const bool wasOffline = !offline_->isHidden();
    offline_->setVisible(!connected_);
    if (!connected_ && !wasOffline) announce(offline_, kOfflineText);
    if (connected_) {
        offlineProbe_->stop();
    } else if (!offlineProbe_->isActive()) {
        offlineProbe_->start();
    }

    participant_->setShownText(chosen_ ? participantLine(*chosen_) : QString());
    busy_ = phase_ != Phase::Idle;
    button_->setText(busy_ ? kBusyLabel : kAddLabel);
    button_->setAccessibleName(button_->text());
    button_->setEnabled(!busy_ && connected_);
    button_->updateGeometry();
    spinner_->setVisible(busy_);
    const qint64 waitedMs = phase_ == Phase::Sending ? waited_.elapsed() : 0;
    switch (phase_) {
        case Phase::Idle:
            waitedLine_->clear();
            break;
        case Phase::Checking:
            waitedLine_->setText(kChecking);
            break;
        case Phase::Sending:
            waitedLine_->setText(
                QStringLiteral("Waiting for the server: %1 s").arg(waitedMs / 1000));
            break;
        case Phase::Settling:
            waitedLine_->setText(kSettling);
            break;
    }
    waitedLine_->setVisible(busy_);
    const bool offerStop = phase_ == Phase::Sending && waitedMs >= kStopWaitingMs;
    if (offerStop && stopWaiting_->isHidden()) {
        stopWaiting_->setVisible(true);
        announce(stopWaiting_, QStringLiteral("No answer yet: Stop waiting"));
    }
    stopWaiting_->setVisible(offerStop);
    failure_->setVisible(!busy_ && !failure_->text().isEmpty());
    settled_->setVisible(!busy_ && !settled_->text().isEmpty());

    const QString confirmText = kConfirmPrefix + lastName_;
    const bool announceConfirm =
        confirmed_ && (confirmation_->isHidden() || confirmation_->text() != confirmText);
    confirmation_->setText(confirmText);
    confirmation_->setVisible(confirmed_);
    if (announceConfirm) announce(confirmation_, confirmText);

    probe();
}

void AddResult::probe() {
    QPointer<AddResult> self(this);
    isConnected([self](bool answer) {
        if (!self || answer == self->connected_) return;
        self->connected_ = answer;
        self->draw();
    });
}

bool AddResult::validateForm() {
    bool ok = true;
    if (!chosen_) {
        ok = false;
        participant_->setErrorText(kNoParticipant);
        announce(participant_, kNoParticipant);
    }
    const auto check = [&ok](QComboBox* box, OutlinedField* field, const QString& message) {
        if (box->currentIndex() >= 0) return;
        ok = false;
        field->setErrorText(message);
        announce(box, message);
    };
    check(gradeBox_, gradeField_, QStringLiteral("Please select a grade"));
    check(rankBox_, rankField_, QStringLiteral("Please select a rank"));
    return ok;
}

void AddResult::resetForm() {
    for (QComboBox* box : {gradeBox_, rankBox_}) {
        box->setCurrentIndex(-1);
        box->setAccessibleDescription(QString());
    }
    gradeField_->setErrorText(QString());
    rankField_->setErrorText(QString());
    participant_->setErrorText(QString());
}

void AddResult::press() {
    if (busy_ || asking_ || !connected_) return;
    if (!validateForm()) return;
    if (!chosen_ || !grade_ || !rank_) return;
    check(*chosen_, *grade_, *rank_);
}

void AddResult::check(const ParticipantEntry& entry, const QString& grade, const QString& rank) {
    phase_ = Phase::Checking;
    failure_->clear();
    settled_->clear();
    draw();
    QPointer<AddResult> self(this);
    // A dialog closed meanwhile sends nothing.
    downloadParticipationNow([self, entry, grade, rank](const FreshDownload& fresh) {
        if (self) self->checked(fresh.stored, fresh.failure, entry, grade, rank);
    });
}

void AddResult::checked(bool fresh, const QString& failure, const ParticipantEntry& entry,
                        const QString& grade, const QString& rank) {
    phase_ = Phase::Idle;
    draw();
    if (!fresh) {
        askThen(QStringLiteral("Could not check whether another desk changed %1's result: %2. "
                               "Send the result anyway?")
                    .arg(entry.label, failure),
                QStringLiteral("Send Anyway"), QStringLiteral("Cancel"), Step::Replace, entry,
                grade, rank);
        return;
    }
    const std::optional<ParticipantEntry> now = entryNow(entry.id);
    const QString question = now ? anotherDeskQuestion(*now, entry, grade, rank) : QString();
    if (question.isEmpty()) {
        confirmThenSend(Step::Replace, entry, grade, rank);
        return;
    }
    // The other desk's result is what would be replaced: it is not asked about twice.
    askThen(question, QStringLiteral("Replace"), QStringLiteral("Keep"), Step::SharedRank, entry,
            grade, rank);
}

void AddResult::askThen(const QString& question, const QString& yes, const QString& no, Step next,
                        const ParticipantEntry& entry, const QString& grade, const QString& rank) {
    asking_ = true;
    QPointer<AddResult> self(this);
    const DialogOverlay* asked =
        ask(question, yes, no, [self, next, entry, grade, rank](bool confirmed) {
            if (!self) return;
            self->asking_ = false;
            if (confirmed) self->confirmThenSend(next, entry, grade, rank);
        });
    // Without a window to ask in, nothing is sent.
    if (!asked) asking_ = false;
}

void AddResult::confirmThenSend(Step step, const ParticipantEntry& entry, const QString& grade,
                                const QString& rank) {
    if (step == Step::Send) {
        send(entry, grade, rank);
        return;
    }
    // Each question reads the box as it is when asked: the participant's record as stored now,
    // not the copy taken when it was picked.
    const std::optional<ParticipantEntry> now = entryNow(entry.id);
    const QString name = now ? now->label : entry.label;
    QString question, yes, no;
    switch (step) {
        case Step::Replace:
            if (now) question = replaceQuestion(*now, grade, rank);
            yes = QStringLiteral("Replace");
            no = QStringLiteral("Keep");
            break;
        case Step::SharedRank:
            if (DB::programList && DB::students) {
                try {
                    question = rankQuestion(
                        rank,
                        rankHolders(program_.id, rank, entry.id, *DB::programList, *DB::students),
                        name);
                } catch (const std::exception&) {
                    // A box that cannot be read has no holder to name.
                }
            }
            yes = QStringLiteral("Give Rank");
            no = QStringLiteral("Cancel");
            break;
        case Step::Send:
            return;
    }
    const Step next = static_cast<Step>(static_cast<int>(step) + 1);
    if (question.isEmpty()) {
        confirmThenSend(next, entry, grade, rank);
        return;
    }
    askThen(question, yes, no, next, entry, grade, rank);
}

void AddResult::send(const ParticipantEntry& entry, const QString& grade, const QString& rank) {
    if (phase_ != Phase::Idle) return;
    phase_ = Phase::Sending;
    failure_->clear();
    settled_->clear();
    const std::optional<ParticipantEntry> before = entryNow(entry.id);
    // Kept before the request leaves, so that a process that dies meanwhile leaves it waiting.
    QString historyKey;
    try {
        historyKey =
            noteResultSent(program_.id, entry.id, fieldText(entry.record, "studentid"), entry.label,
                           before ? resultValue(before->grade, before->rank)
                                  : resultValue(entry.grade, entry.rank),
                           resultValue(grade, rank));
    } catch (const std::exception& error) {
        snack(QStringLiteral("The result of %1 could not be kept in the result history: %2")
                  .arg(entry.label, QString::fromUtf8(error.what())),
              theme::failure);
    }
    sent_ = Sent{entry, grade, rank, historyKey};
    const int number = ++sendNumber_;
    waited_.start();
    waitTicker_->start();
    draw();
    QPointer<AddResult> self(this);
    updateResult(
        grade, entry.id, rank,
        [self, entry, grade, rank, historyKey, number](const UploadAnswer& answer) {
            try {
                noteAnswer(historyKey,
                           answer.accepted    ? HistoryAnswer::Stored
                           : answer.uncertain ? HistoryAnswer::Unknown
                                              : HistoryAnswer::Refused,
                           answer.accepted ? QString() : answer.reason);
            } catch (const std::exception&) {
                // Only the history misses the answer.
            }
            // An answer the dialog no longer waits for (it stopped waiting, or sent again).
            const bool late =
                !self || self->sendNumber_ != number || self->phase_ != Phase::Sending;
            if (!late) self->waitTicker_->stop();
            if (!answer.accepted) {
                if (late) return;
                if (answer.uncertain) {
                    self->settle();
                    return;
                }
                self->refused(uploadFailureText(entry.label, answer));
                return;
            }
            // The server holds the result now: store it here too, even when the dialog
            // has closed. The record is the one stored now (a download may have changed its other
            // fields since it was picked), else the copy that was picked.
            try {
                if (!DB::programList) throw std::runtime_error("the participation box is not open");
                const std::optional<ParticipantEntry> now = entryNow(entry.id);
                const Value& base = now ? now->record : entry.record;
                const Value record = withField(withField(base, "grade", grade), "rank", rank);
                DB::programList->put(boxstore::Key(entry.id.toStdString()), record);
                // A download whose request left before this answer must not bring the old result
                // back.
                noteConfirmedResult(entry.id, grade, rank);
            } catch (const std::exception& error) {
                snack(QStringLiteral("The result of %1 is on the server but could not be "
                                     "saved on this computer: %2")
                          .arg(entry.label, QString::fromUtf8(error.what())),
                      theme::failure);
                if (self && !late) {
                    self->phase_ = Phase::Idle;
                    self->draw();
                }
                return;
            }
            if (late) {
                // The dialog stopped waiting and is idle: it tells what the answer settled.
                if (self && self->phase_ == Phase::Idle && self->sent_ &&
                    self->sent_->historyKey == historyKey)
                    self->showSettled(settledText(entry.label, nullptr, grade, rank, true));
                return;
            }
            self->stored(entry, grade, rank);
        });
}

void AddResult::stopWaiting() {
    if (phase_ != Phase::Sending) return;
    ++sendNumber_;  // its answer, if it comes, is a late one now
    waitTicker_->stop();
    settle();
}

void AddResult::settle() {
    if (!sent_) return;
    phase_ = Phase::Settling;
    draw();
    QPointer<AddResult> self(this);
    const Sent sent = *sent_;
    downloadParticipationNow([self, sent](const FreshDownload& fresh) {
        const std::optional<ParticipantEntry> now =
            fresh.stored ? entryNow(sent.entry.id) : std::nullopt;
        const bool stored = now && holdsResult(*now, sent.grade, sent.rank);
        try {
            if (stored)
                noteAnswer(sent.historyKey, HistoryAnswer::Stored,
                           QStringLiteral("no answer came; a download showed it stored"));
            else if (fresh.stored)
                noteAnswer(sent.historyKey, HistoryAnswer::Unknown,
                           QStringLiteral("no answer came; a download did not show it"));
        } catch (const std::exception&) {
            // Only the history misses how it was settled.
        }
        if (!self || self->phase_ != Phase::Settling) return;
        self->phase_ = Phase::Idle;
        if (!fresh.stored) {
            self->refused(QStringLiteral("No answer from the server in time, and what it holds "
                                         "could not be downloaded: %1. Sync Participation shows "
                                         "whether the result of %2 is stored.")
                              .arg(fresh.failure, sent.entry.label));
            return;
        }
        if (!stored) {
            self->refused(settledText(sent.entry.label, nullptr, sent.grade, sent.rank));
            return;
        }
        self->resetForm();
        self->chosen_.reset();
        self->showSettled(settledText(sent.entry.label, &*now, sent.grade, sent.rank));
    });
}

void AddResult::showSettled(const QString& message) {
    failure_->clear();
    settled_->setText(message);
    settled_->setAccessibleName(message);
    const int width = slot_->contentsRect().width();
    if (width > 0)
        slot_->setMinimumHeight(std::max(slot_->minimumHeight(), settled_->heightForWidth(width)));
    draw();
    announce(settled_, message);
    participant_->setFocus(Qt::OtherFocusReason);
}

void AddResult::refused(const QString& message) {
    phase_ = Phase::Idle;
    settled_->clear();
    failure_->setText(message);
    failure_->setAccessibleName(message);
    // The slot grows to the lines the text needs and keeps that room while the dialog is open,
    // so the next press does not pull the dialog back under the pointer.
    const int width = slot_->contentsRect().width();
    if (width > 0)
        slot_->setMinimumHeight(std::max(slot_->minimumHeight(), failure_->heightForWidth(width)));
    draw();
    announce(failure_, message);
    // The choices stay: the keyboard is back on the button for a second try.
    button_->setFocus(Qt::OtherFocusReason);
}

void AddResult::stored(const ParticipantEntry& entry, const QString& grade, const QString& rank) {
    resetForm();
    phase_ = Phase::Idle;
    // Who was given which result, as the field showed them, with the result now recorded.
    ParticipantEntry now = entry;
    now.grade = grade;
    now.rank = rank;
    lastName_ = participantLine(now);
    confirmed_ = true;
    chosen_.reset();
    draw();
    // Ready for the next participant.
    participant_->setFocus(Qt::OtherFocusReason);
    // Each confirmation hides after its own three seconds, also when a later one is showing.
    QTimer::singleShot(kConfirmationMs, this, [this] {
        confirmed_ = false;
        draw();
    });
}

void AddResult::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (button_->isEnabled()) press();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

DialogOverlay* addResult(const ProgramObj& program) {
    Navigator* nav = Navigator::instance();
    if (!nav) return nullptr;
    auto* dialog = new AddResult(program);
    dialog->setFixedWidth(std::max(420, nav->host()->width() / 2));
    return nav->showDialog(dialog);
}
