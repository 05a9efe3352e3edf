#pragma once
// One line of a list row that names a person: the name, then what tells people of the same name
// apart (their team and Morvane ID) in smaller grey text. The name keeps the line's start and
// gives way first when the line is short; the detail is elided after it.

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// Paints `name` in `font` and `detail` after it, in `rect` (vertically centred, left to right
// whatever the script of the name, so the detail stays after it).
void paintNameWithDetail(QPainter* painter, const QRect& rect, const QFont& font,
                         const QString& name, const QString& detail);
