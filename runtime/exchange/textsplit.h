#pragma once
// Reading a text file from outside and cutting its lines into columns: at
// runs of blanks, at fixed widths, or as comma- or tab-separated values.
#include <QList>
#include <QString>
#include <QStringList>

namespace tess {

// The text of a file: UTF-8 when it starts with a byte-order mark or is
// valid UTF-8 throughout, otherwise GB18030 (which reads GBK and GB2312).
QString decodeImportText(const QByteArray& bytes);

// The lines of a text, without their line ends ("\r\n", "\n" or "\r"); a
// text that ends with a line end has no empty line after it.
QStringList textLines(const QString& text);

// Tokens of a line at runs of blanks (space, tab): token k is the value of
// text column k, for k up to n; a line with fewer tokens leaves the later
// columns without a value (the list is shorter than n).
QStringList splitAtBlanks(const QString& line, int n);

// Text column k of a line cut by widths: wk characters from the 1-based
// position max(1, w1 + ... + w(k-1)), one more for the last column and for
// a column marked wide (one that goes to a memo or picture field),
// trimmed of blanks. Every column's width counts the character that
// separates it from the next one; the last column's does not.
QStringList splitAtWidths(const QString& line, const QList<int>& widths, const QList<bool>& wide = {});

// Comma- or tab-separated values: fields in double quotes may hold the
// separator, line breaks and doubled quotes. The separator is the tab when
// the first line holds a tab outside quotes, else the comma.
QList<QStringList> splitCsv(const QString& text);
QChar csvSeparator(const QString& text);

} // namespace tess
