/*
 * Shows a coloured message box with a row of buttons beneath its text, and raises an alert when
 * the message appears or changes on screen. Text set while hidden is announced by the show event
 * instead, so filling the notice before showing it gives one alert, not two.
 */
#include "components/common/notice.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "components/common/alert.h"
#include "components/common/controls.h"
#include "components/common/theme.h"

Notice::Notice(QWidget* parent)
    : QFrame(parent), label_(new WrappedLabel), buttons_(new QHBoxLayout) {
    registerAlertClass("Notice");
    setObjectName(QStringLiteral("notice"));
    setStyleSheet(QStringLiteral("Notice { background: #FFEBEE; border-left: 4px solid %1; "
                                 "border-radius: 4px; }")
                      .arg(theme::failure.name()));
    applyTextStyle(label_,
                   {.color = theme::failure, .italic = false, .size = std::nullopt, .weight = 600});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 12, 14, 8);
    column->setSpacing(4);
    // Label and button row are created without a parent; adding them to this layout hands them to
    // the notice.
    column->addWidget(label_);
    // The stretch comes first, so buttons added later gather at the far end in call order.
    buttons_->addStretch(1);
    column->addLayout(buttons_);
}

QString Notice::text() const { return label_->text(); }

void Notice::setText(const QString& text) {
    if (text == label_->text()) return;
    label_->setText(text);
    // Updated before the alert goes out, so the accessible name already holds the new text.
    setAccessibleName(text);
    if (isVisible()) raiseAlert(this);
}

QPushButton* Notice::addButton(const QString& label, const QString& objectName) {
    QPushButton* button = textButton(label, objectName);
    buttons_->addWidget(button);
    return button;
}

void Notice::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Not when the window comes back from being minimised: the notice did not change then.
    if (!event->spontaneous()) raiseAlert(this);
}
