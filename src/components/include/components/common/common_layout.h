#pragma once
// The frame of every main page: the navigation menu on the left, the page's content to its right.

#include <QString>
#include <QWidget>

// A row of a NavMenu built with `menuKey` and `content`, which takes the remaining width with an
// inner margin of `paddingX` on its left and right. The frame takes ownership of `content`.
QWidget* commonLayout(QWidget* content, const QString& menuKey, int paddingX = 0);
