#pragma once
// The busy indicator of uploads: twelve short lines around a circle, the brightest one turning.
// It spins while visible and rests while hidden.

#include <QColor>
#include <QWidget>

class QTimer;

class SpinningLines : public QWidget {
    Q_OBJECT
public:
    explicit SpinningLines(const QColor& color, int size = 36, QWidget* parent = nullptr);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    int step_ = 0;
    QTimer* timer_;
};
