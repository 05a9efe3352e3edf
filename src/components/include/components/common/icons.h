#pragma once
// Material icons from the bundled SVGs (":/icons/<name>.svg", black shapes), tinted on demand.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The icon `name` drawn `size` logical pixels square in `color`, sharp at the screen's device
// pixel ratio. A name without a bundled SVG gives a transparent pixmap.
QPixmap iconPixmap(const QString& name, const QColor& color, int size = 24);
QIcon iconOf(const QString& name, const QColor& color, int size = 24);
