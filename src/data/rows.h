#pragma once

// Rows of the table files converted to and from the text form the exchange
// packages carry: a row built from texts by position, a stored row copied
// into a table of the same columns, a text column set by name.

#include "data/records.h"
#include "db/tablefile.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace data {

// The text form of a column: text as stored (trailing blanks cut), numbers
// in the engine's text form, dates as yyyy-MM-dd, memos whole.
QByteArray storedText(const db::TableFile &t, int row, int field);

// Converts texts, by position, into a row of `t`; values beyond the columns
// are an error of the caller.  Throws db::EngineError naming table, field
// and value when a value does not fit its column, and naming table, field
// and byte when a memo is not text the table can hold or holds a byte 0x1A.
PreparedRow prepareRow(const db::TableFile &t, const QList<QByteArray> &values);
// A copy of a stored row of `from` as a row of `to` (same columns by position).
PreparedRow copyRow(const db::TableFile &from, int row, const db::TableFile &to);
// Sets a text column of a prepared row.
void setText(const db::TableFile &t, PreparedRow &row, const QString &field, const QByteArray &value);

} // namespace data
