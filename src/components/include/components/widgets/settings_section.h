#pragma once
// The card of the settings screen: a white card with curved corners and a soft shadow, its icon
// large in the accent colour on the left, the title in a larger font to its right and the given
// lines under the title. The whole card is one button: a click ripples and then runs the tap
// action; Space or Enter runs it from the keyboard. Its accessible name is the title. Controls
// among the lines (a button) answer their own clicks.

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <functional>

class SettingsSection : public QAbstractButton {
    Q_OBJECT
public:
    // `lines` are shown under the title, in order; the card takes ownership of them. `height` is
    // the card's height, which grows only when the lines need more at the card's width; `iconName`
    // a Material icon name ("emoji_events"). An empty `onTap` still ripples and runs nothing.
    SettingsSection(const QString& title, const QList<QWidget*>& lines, int height,
                    std::function<void()> onTap, const QString& iconName,
                    QWidget* parent = nullptr);

    QString title() const { return text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onTap_;
};
