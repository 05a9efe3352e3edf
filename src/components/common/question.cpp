/*
 * Shows a yes-or-no question as a dialog and reports one answer. A click on either button, Enter
 * and the closing of the overlay lead to the same function, which takes the first answer and drops
 * later ones. Key presses on the buttons are filtered, so that a key still held down, or pressed
 * too soon after the question was made, does not answer it. The free function at the end builds
 * the widget, hands it to the navigator and passes the answer to the caller's callback.
 */
#include "components/common/question.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QVBoxLayout>

#include "components/common/controls.h"
#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "components/result/announce.h"

namespace {

constexpr int kWidth = 440;

QPushButton* answerButton(const QString& label, const QString& objectName, QWidget* parent) {
    QPushButton* button = textButton(label, objectName, parent);
    button->setAccessibleName(label);
    button->setAutoDefault(false);
    return button;
}

bool answersByKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

}  // namespace

Question::Question(const QString& text, const QString& yesLabel, const QString& noLabel,
                   QWidget* parent)
    : QWidget(parent),
      text_(text),
      label_(new WrappedLabel(text, this)),
      yes_(answerButton(yesLabel, QStringLiteral("questionYes"), this)),
      no_(answerButton(noLabel, QStringLiteral("questionNo"), this)) {
    setObjectName(QStringLiteral("question"));
    setAccessibleName(text);
    setFixedWidth(kWidth);
    // The wait before a key counts runs from construction, not from the moment the question is
    // shown.
    shownFor_.start();

    label_->setObjectName(QStringLiteral("questionText"));
    label_->setAccessibleName(text);
    applyTextStyle(label_, {.color = theme::onBackground, .italic = false, .size = 16});

    connect(yes_, &QPushButton::clicked, this, [this] { answer(true); });
    connect(no_, &QPushButton::clicked, this, [this] { answer(false); });
    // A focused button gets key presses before its parent does, so the filter has to sit on the
    // buttons themselves.
    yes_->installEventFilter(this);
    no_->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(no_);
    buttons->addWidget(yes_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);
    column->addWidget(label_);
    column->addLayout(buttons);

    setFocusProxy(yes_);
}

void Question::answer(bool yes) {
    if (answered_) return;
    // Set before the dialog closes: the overlay's closed signal calls answer(false), which must
    // find the question answered already, or a yes would turn into a no.
    answered_ = true;
    Navigator::closeDialogOf(this);
    emit answered(yes);
}

void Question::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (announced_) return;
    announced_ = true;
    announce(label_, text_);
}

// With an input interval of 400 ms, a press 250 ms after construction is refused and one at 400 ms
// counts. Auto-repeats are refused however late they come.
bool Question::isFreshPress(const QKeyEvent* event) const {
    return !event->isAutoRepeat() &&
           shownFor_.elapsed() >= QGuiApplication::styleHints()->keyboardInputInterval();
}

void Question::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isFreshPress(event)) answer(true);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Question::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == yes_ || watched == no_) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (answersByKey(key->key())) {
            // Swallowed, so that a stale Space does not reach the button and click it.
            if (!isFreshPress(key)) return true;
            // Enter answers with the focused button; Space is the button's own click.
            if (key->key() != Qt::Key_Space) {
                answer(watched == yes_);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

DialogOverlay* ask(const QString& text, const QString& yesLabel, const QString& noLabel,
                   std::function<void(bool)> answered) {
    Navigator* nav = Navigator::instance();
    if (!nav) return nullptr;
    auto* question = new Question(text, yesLabel, noLabel);
    QObject::connect(question, &Question::answered, question,
                     [answered = std::move(answered)](bool yes) {
                         if (answered) answered(yes);
                     });
    DialogOverlay* overlay = nav->showDialog(question);
    // Closed without an answer (Escape, a click outside, every dialog closing): no.
    QObject::connect(overlay, &DialogOverlay::closed, question,
                     [question] { question->answer(false); });
    return overlay;
}
