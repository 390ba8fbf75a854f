/*
 * Turns the bytes of an outside text file into a string and cuts that string up for import: into
 * lines, blank-separated tokens, fixed-width columns or CSV records. The functions keep no shared
 * state. decodeImportText runs first. textLines then feeds the per-line splitters. splitCsv takes
 * the whole text instead, because a quoted field may span lines.
 */
#include "runtime/exchange/textsplit.h"

#include <QStringDecoder>
#include <algorithm>

namespace tess {

QString decodeImportText(const QByteArray& bytes)
{
    // A leading UTF-8 byte-order mark is dropped and the rest is read as UTF-8 with no validity
    // check; only unmarked bytes go through the trial below.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // One invalid UTF-8 sequence anywhere sends the whole file, not just that part, through
    // GB18030.
    QStringDecoder gb("GB18030");
    return gb.decode(bytes);
}

QStringList textLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    const QChar* d = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        // A carriage return followed by a line feed is one line end: "a\r\n\nb\n" gives "a", ""
        // and "b".
        if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end forms a final line; an empty text gives no lines.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

static bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringList splitAtBlanks(const QString& line, int n)
{
    QStringList tokens;
    // The reservation is capped, so a large n allocates nothing in advance and a negative n
    // reserves nothing.
    tokens.reserve(std::clamp(n, 0, 64));
    const qsizetype len = line.size();
    qsizetype i = 0;
    while (i < len && tokens.size() < n) {
        while (i < len && isBlank(line.at(i)))
            ++i;
        if (i == len)
            break;
        const qsizetype start = i;
        while (i < len && !isBlank(line.at(i)))
            ++i;
        tokens << line.mid(start, i - start);
    }
    return tokens;
}

QStringList splitAtWidths(const QString& line, const QList<int>& widths, const QList<bool>& wide)
{
    QStringList values;
    qsizetype sum = 0;
    for (int k = 0; k < widths.size(); ++k) {
        const int w = std::max(widths.at(k), 0);
        const bool longer = k == widths.size() - 1 || (k < wide.size() && wide.at(k));
        // Each column starts on the last character of the previous width, the separator, which
        // trimming removes. Widths {3,4} on "ab cdef" give "ab ", trimmed to "ab", then five
        // characters from position 3, " cdef", trimmed to "cdef".
        const qsizetype start = std::max<qsizetype>(1, sum);   // 1-based
        values << line.mid(start - 1, w + (longer ? 1 : 0)).trimmed();
        sum += w;
    }
    return values;
}

QChar csvSeparator(const QString& text)
{
    bool quoted = false;
    // A double quote toggles the quoted state, so a tab or line end inside quotes on the first
    // line is passed over.
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u'\t')
            return u'\t';
    }
    return u',';
}

QList<QStringList> splitCsv(const QString& text)
{
    const QChar sep = csvSeparator(text);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;     // inside quotes
    bool any = false;        // the record has begun
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
                field += u'\n';
                ++i;
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == sep) {
            record << field;
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            record << field;
            records << record;
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // A text that ends in a line end adds no empty record at its end.
    if (any || !field.isEmpty() || !record.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}

} // namespace tess
