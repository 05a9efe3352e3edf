/*
 * Offers a row of section buttons of which one at a time is checked, and reports presses by
 * section key. Each button carries its key as a property; a click reads it back, updates selected_
 * and then emits the signals, so listeners deal in keys and not in labels.
 */
#include "view/teams/section_bar.h"

#include <QButtonGroup>

#include "components/common/effects.h"
#include "components/common/flow_layout.h"
#include "components/common/theme.h"
#include "functions/text.h"

// Pairs of key and label, "all" first; the keys, not the labels, are what the bar reports.
std::vector<std::pair<QString, QString>> programSectionChips() {
    std::vector<std::pair<QString, QString>> out{{QStringLiteral("all"), QStringLiteral("All")}};
    for (const char* key : {"minor", "premier", "subjunior", "junior", "senior"}) {
        const QString k = QString::fromLatin1(key);
        out.emplace_back(k, getSection(k));
    }
    return out;
}

SectionBar::SectionBar(const std::vector<std::pair<QString, QString>>& sections,
                       const QString& selected, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)), selected_(selected) {
    setObjectName(QStringLiteral("sectionBar"));
    // The colours are the theme's; a stylesheet has no variables, so they are spelled in here.
    setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: none;"
                                 " border-radius: 4px; padding: 9px 16px; font-weight: 700; }"
                                 "QPushButton:hover { background: #F2F2F2; }"
                                 "QPushButton:checked { background: %2; color: white; }"
                                 "QPushButton:focus { border: 2px solid %1; padding: 7px 14px; }")
                      .arg(theme::primary.name(), theme::accent.name()));
    group_->setExclusive(true);
    // Buttons keep their whole labels: in a narrow window they wrap onto a second line.
    auto* layout = new FlowLayout(this, 10, 8);
    for (const auto& [key, label] : sections) {
        auto* button = new QPushButton(label, this);
        button->setObjectName(QStringLiteral("section_") + key);
        button->setCheckable(true);
        // A selected key that is not among the sections leaves every button unchecked.
        button->setChecked(key == selected);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("sectionKey", key);
        addShadow(button, 2);
        group_->addButton(button);
        layout->addWidget(button);
    }
    // buttonClicked comes from the user's clicks and not from setChecked. Pressing the section
    // already chosen emits sectionPressed but not selectedChanged.
    connect(group_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        const QString key = button->property("sectionKey").toString();
        if (key != selected_) {
            selected_ = key;
            emit selectedChanged(key);
        }
        emit sectionPressed(key);
    });
}

// Null when no button has this key.
QPushButton* SectionBar::button(const QString& key) const {
    return findChild<QPushButton*>(QStringLiteral("section_") + key);
}
