#pragma once
// The common controls every screen builds with: styled text, fixed gaps and the two large raised
// buttons. Each returns a plain widget that the caller puts into its layout.

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>

// The style of text(): exactly these properties, everything else inherited from the window font.
struct TextStyle {
    QColor color = Qt::black;
    bool italic = false;
    std::optional<qreal> size;  // in pixels; none: the window's default size
    int weight = 400;           // 100 (thin) to 900 (black)
};

// A label showing `text` in `style`, e.g. text("Participants", {.size = 18}).
QLabel* text(const QString& text, const TextStyle& style = {});
// Gives `label` the font and colour of `style`, as text() does (for labels of other classes).
void applyTextStyle(QLabel* label, const TextStyle& style = {});
// Shows `title` in the label's own style followed by `detail` in the secondary text colour at
// regular weight (the id of a program whose name another shares); `detail` empty: the title
// alone, as plain text. The accessible name is both, joined by a space.
void setTitleWithDetail(QLabel* label, const QString& title, const QString& detail);

// A word-wrapped plain-text label that remembers its height at the last few widths it was asked
// about. Layouts ask a wrapped label's height for a width many times while a dialog is built and
// shown, and QLabel lays the text out (shaping every script in it) for each answer. Text, font,
// style and contents margins may change at any time; set its margin() and indent() before it is
// first shown.
class WrappedLabel : public QLabel {
public:
    explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Height {
        int width = -1;
        int height = 0;
        QString text;  // the text it was measured with: setText() needs no notice
    };
    mutable Height heights_[4];
    mutable int next_ = 0;
};

// The buttons QLineEdit shows inside a search field, named for assistive technology: the search
// icon at the start (when `searchIcon` is not null) is "Search" and the clear button (when
// `clearButton`) is "Clear search".
void decorateSearchField(QLineEdit* field, const QIcon& searchIcon, bool clearButton);

// A flat button in the primary colour with a ring on focus (the stylesheet's
// QPushButton[textButton="true"]), for the lesser actions beside a screen's raised buttons.
QPushButton* textButton(const QString& label, const QString& objectName, QWidget* parent = nullptr);

// An empty box `height` pixels tall (vertical gap) or `width` pixels wide (horizontal gap).
QWidget* br(int height);
QWidget* brw(int width);

// A raised material button painted here rather than by the style, so that its colour, border,
// paddings and disabled look are exactly the house ones. Without an action it is disabled. A
// double click is one press: the action runs once.
class MaterialButton : public QAbstractButton {
    Q_OBJECT
public:
    QColor color() const { return color_; }
    QString iconName() const { return iconName_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    MaterialButton(std::function<void()> action, const QString& label, const QColor& color,
                   const QString& iconName, QMargins labelMargins, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QFont labelFont() const;
    void keepShadow();
    std::function<void()> action_;
    QColor color_;
    QString iconName_;
    QMargins labelMargins_;
};

// A raised button with an icon (a Material icon name, e.g. "sync") before its label, filled with
// `color` (the theme's primary colour when none) and bordered in the same colour, 2 px.
class FxIconLargeButton : public MaterialButton {
    Q_OBJECT
public:
    FxIconLargeButton(const QString& iconName, std::function<void()> onPressed,
                      const QString& label, std::optional<QColor> color = std::nullopt,
                      QWidget* parent = nullptr);
};

// A raised button in the theme's default style with a generously padded label.
class FxButtonLarge : public MaterialButton {
    Q_OBJECT
public:
    FxButtonLarge(std::function<void()> onPressed, const QString& label, QWidget* parent = nullptr);
};
