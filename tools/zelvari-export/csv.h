#pragma once
// CSV as RFC 4180 writes it: fields separated by commas, records ended by CRLF, a field that
// holds a comma, a quote, CR or LF enclosed in quotes with its quotes doubled. UTF-8.

#include <QByteArray>
#include <QString>
#include <QStringList>

void appendCsvRecord(QByteArray& out, const QStringList& fields);
