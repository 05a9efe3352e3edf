#pragma once
// The row of section buttons of the standings screens. The selected button is filled in the
// accent colour with white text, the others are white with text in the primary colour. Pressing
// one selects it; a press on the selected one keeps it selected and is told too (the screen
// draws afresh). The buttons keep their whole labels and wrap onto further lines when the bar is
// narrower than all of them.

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QButtonGroup;

// The section chips of the program lists (programs, results): "All" (key "all"), then the five
// sections by their labels, "Minor" to "Senior".
std::vector<std::pair<QString, QString>> programSectionChips();

class SectionBar : public QWidget {
    Q_OBJECT
public:
    // `sections` are (key, label) pairs in display order; each button is named "section_<key>".
    SectionBar(const std::vector<std::pair<QString, QString>>& sections, const QString& selected,
               QWidget* parent = nullptr);

    QString selected() const { return selected_; }
    QPushButton* button(const QString& key) const;

signals:
    // Another button was pressed and is now the selected one.
    void selectedChanged(const QString& key);
    // Any button was pressed, the selected one included; after selectedChanged().
    void sectionPressed(const QString& key);

private:
    QButtonGroup* group_;
    QString selected_;
};
