/*
 * Checks the text of --size and draws the scoreboard as a PNG in memory. scoreboardPng() gathers
 * the boxes into one BoardData, renders it and encodes the image, so DB must already point at open
 * boxes.
 */
#include "scoreboard_command.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include "functions/scoreboard/board_painter.h"
#include "models/db.h"

QString parseBoardSize(const QString& text, QSize& size) {
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const auto match = form.match(text);
    // Five digits at most always fit an int. Text of another form gives 0 and fails the same range
    // check as "0x1080".
    const int width = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int height = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (width < 1 || height < 1 || width > kMaxBoardSide || height > kMaxBoardSide)
        return QStringLiteral("--size takes WIDTHxHEIGHT in pixels, each from 1 to %1, not %2")
            .arg(kMaxBoardSide)
            .arg(text);
    size = QSize(width, height);
    return {};
}

QByteArray scoreboardPng(const QString& section, const QSize& size, QString& error) {
    // The log goes in as a pointer because it may be null; the other five boxes are dereferenced
    // and must be open.
    const BoardData data = readBoard({*DB::campus, *DB::programList, *DB::program, *DB::rankPoint,
                                      *DB::students, DB::announcementLog});
    const QImage image = renderBoard(data, section, size);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        error = QStringLiteral("The scoreboard picture of %1 x %2 could not be made")
                    .arg(size.width())
                    .arg(size.height());
        return {};
    }
    return png;
}
