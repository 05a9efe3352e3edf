/*
 * Builds CSV records in a buffer that the caller keeps adding to; each field passes through
 * csvField() first, so a comma or line break inside it cannot split the record.
 */
#include "csv.h"

namespace {

QString csvField(const QString& field) {
    const bool quoted = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                        field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!quoted) return field;
    QString inner = field;
    // The field a"b becomes "a""b".
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

}  // namespace

void appendCsvRecord(QByteArray& out, const QStringList& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += csvField(fields[i]).toUtf8();
    }
    out += "\r\n";
}
