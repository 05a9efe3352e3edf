#pragma once
// A layout that sets its widgets side by side at their preferred widths and starts a new line when
// the width runs out, so that no widget is ever squeezed below the size its text needs: a row of
// buttons in a small window wraps instead of cutting its labels. With the last item at the right
// end, the item added last is set against the right edge of its line (a row of choices with its
// actions at the far end).
//
// Its height follows its width (heightForWidth); the narrowest it can go is its widest item.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 10,
                        int verticalSpacing = 10);
    ~FlowLayout() override;

    void setLastItemAtRightEnd(bool atEnd) { lastAtEnd_ = atEnd; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items within `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int horizontal_;
    int vertical_;
    bool lastAtEnd_ = false;
};
