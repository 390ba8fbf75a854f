/*
 * Presents a table or a query as a scrollable list of records that can be browsed, edited,
 * inserted and deleted. Engine rows are read a block at a time into a least-recently-used cache
 * keyed by engine position; sorted or keyed tables go on from the key of a row already read,
 * others by offset, and anchors, at most one per thousand positions, let a jump start near a known
 * key. A record written by the set is pinned at the view position the user saw unless it keeps its
 * place in the order, and reads leave pinned records out, so view positions map to engine
 * positions by skipping pins and the pending insert. Counts come from a synchronous COUNT or from
 * a background count on a connection of its own, whose result is dropped once its generation is
 * stale. The source is set before open(); edit() or insert(), then setValue() and post() or
 * cancel(), write one record after checking that it still holds what was read.
 */
#include "common/dataset.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstring>
#include <cmath>
#include <limits>

#include "common/sqllex.h"
#include "common/sqltext.h"

namespace tess {

namespace {

constexpr int kBlock = 50;          // rows per read
constexpr int kMaxBlocks = 64;      // blocks kept (3,200 rows)
constexpr int kAnchorGap = 1000;    // positions between identities kept for jumps
constexpr int kMaxPins = 100;       // records held in place before the set is read again

// The message carried by RecordChanged whenever a write finds its record changed or gone.
QString changedText()
{
    return QStringLiteral("该记录已被其他用户修改或删除，已重新读取。  ");
}

// Marks a blob that exists but has not been read yet.
struct LazyBlob {};

// Blob cells read with lazyBlobs on hold a LazyBlob until blobValue fetches them; this tells the
// marker apart from a loaded value or a NULL.
bool isLazy(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<LazyBlob>();
}

// Parts are split on ';', empty parts dropped and each part trimmed: "a; b;;c" gives a, b and c.
QStringList splitNames(const QString& s)
{
    QStringList out;
    for (const QString& p : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << p.trimmed();
    return out;
}

} // namespace

DataSet::DataSet(Connection* connection, QObject* parent) : QObject(parent), conn(connection) {}

DataSet::~DataSet()
{
    // Background counts hold liveCount through a shared pointer and compare it with their
    // generation before and between their queries; the value is changed here so that a count still
    // running for this set gives up.
    liveCount->store(-1);
}

void DataSet::setConnection(Connection* c)
{
    // Closing first drops the fields and cached rows read through the old connection.
    close();
    conn = c;
}

void DataSet::setTableName(const QString& t)
{
    // A set reads either a table or a query: setting one clears the other, and closing drops what
    // was read from the old source.
    close();
    table = t;
    sqlText.clear();
}

void DataSet::setSql(const QString& text)
{
    close();
    sqlText = text;
    table.clear();
}

// Changes a reading setting of an open set and reads it again; when the
// engine refuses the new setting, the old one comes back and the error goes
// to the caller.
template <typename T>
static void reread(DataSet* ds, T& setting, const T& value, bool apply)
{
    const T old = setting;
    setting = value;
    // A setting that takes no part in reading yet (filter text while filtering is off), or a
    // closed set, is only stored.
    if (!apply || !ds->active())
        return;
    try {
        ds->requery();
    } catch (const Error&) {
        // Reading again with the old setting brings the rows back; should that read fail too, its
        // error is the one that leaves.
        setting = old;
        ds->requery();
        throw;
    }
}

void DataSet::setFilter(const QString& text)
{
    if (filterText != text)
        reread(this, filterText, text, filterOn);
}

void DataSet::setFiltered(bool on)
{
    // Turning filtering on or off always reads again, since the filter text only counts while it
    // is on.
    if (filterOn != on)
        reread(this, filterOn, on, true);
}

void DataSet::setSort(const QString& text)
{
    if (sortText != text)
        reread(this, sortText, text, true);
}

void DataSet::setMasterSource(DataSet* m)
{
    if (master == m)
        return;
    // Every connection from the old master to this set is cut, not only the ones made below.
    if (master)
        disconnect(master, nullptr, this, nullptr);
    master = m;
    if (master) {
        // Each of these master signals lands in followMaster, which reads the detail again only
        // when the master's link values have changed.
        for (auto sig : {&DataSet::afterScroll, &DataSet::afterOpen, &DataSet::afterPost, &DataSet::afterCancel,
                         &DataSet::afterDelete, &DataSet::afterClose, &DataSet::afterInsert})
            connect(master, sig, this, &DataSet::followMaster);
    }
    if (active())
        requery();
}

void DataSet::setMasterFields(const QString& f)
{
    // Names in masterFieldText pair by position with the detail columns in indexFieldText;
    // whereClause and startInsert use the pairs, and surplus names on either side are ignored.
    masterFieldText = f;
    if (active())
        requery();
}

void DataSet::setIndexFieldNames(const QString& f)
{
    indexFieldText = f;
    if (active())
        requery();
}

void DataSet::setParam(const QString& name, const QVariant& value)
{
    // Names are kept lower-case and paramValueSql looks them up the same way, so parameter names
    // ignore case.
    params.insert(name.toLower(), value);
}

void DataSet::setReadOnly(bool on)
{
    readOnlyFlag = on;
}

bool DataSet::canModify() const
{
    // A query set passes only after analyseSource has recognised it as a plain read of one table,
    // which names the table.
    return !readOnlyFlag && hasRowId && !table.isEmpty();
}

// ---- building statements ---------------------------------------------------

void DataSet::analyseSource()
{
    // The set starts as a query read as a subquery; only a query of the form recognised below
    // turns plainSql on and names the table.
    plainSql = false;
    sqlWhere.clear();
    sqlOrder.clear();
    if (sqlText.isEmpty())
        return;
    // "Select * From T [Where ...] [Order By ...]" reads one table as it is:
    // it keeps the row identity and stays updatable.
    const QList<sql::Token> t = sql::lex(sqlText);
    // Comments and spaces are passed over: the first significant tokens must be SELECT, *, FROM
    // and a bare word.
    int i = sql::nextSignificant(t, 0);
    if (i < 0 || !t.at(i).is("select"))
        return;
    i = sql::nextSignificant(t, i + 1);
    if (i < 0 || !t.at(i).isPunct('*'))
        return;
    i = sql::nextSignificant(t, i + 1);
    if (i < 0 || !t.at(i).is("from"))
        return;
    i = sql::nextSignificant(t, i + 1);
    if (i < 0 || t.at(i).type != sql::Token::Word)
        return;
    const QString tbl = t.at(i).text;
    // Right after the table only WHERE, ORDER or the end may follow; an alias, a join or a comma
    // leaves the query read as a subquery.
    int j = sql::nextSignificant(t, i + 1);
    int whereAt = -1, orderAt = -1;
    if (j >= 0 && t.at(j).is("where"))
        whereAt = j;
    else if (j >= 0 && t.at(j).is("order"))
        orderAt = j;
    else if (j >= 0)
        return;
    int depth = 0;
    // Scanning starts after WHERE (or ORDER) and looks only at depth zero, so GROUP BY inside a
    // subquery of the condition does not stop the analysis, while any top-level clause that
    // changes which rows come back does.
    for (int k = (whereAt >= 0 ? whereAt : (orderAt >= 0 ? orderAt : t.size())) + 1; k < t.size(); ++k) {
        const sql::Token& tk = t.at(k);
        if (tk.isPunct('('))
            ++depth;
        else if (tk.isPunct(')'))
            --depth;
        else if (depth == 0) {
            if (tk.is("group") || tk.is("having") || tk.is("union") || tk.is("limit") || tk.is("intersect")
                || tk.is("except") || tk.is("offset") || tk.isPunct(';'))
                return;
            // The first ORDER at depth zero ends the WHERE text.
            if (tk.is("order") && orderAt < 0)
                orderAt = k;
        }
    }
    // For "Select * From T Where a = :p Order By b", sqlWhere is "a = :p" and sqlOrder is "b"; the
    // parameter is replaced each time whereClause builds the WHERE.
    if (whereAt >= 0)
        sqlWhere = sql::join(t.mid(whereAt + 1, (orderAt >= 0 ? orderAt : t.size()) - whereAt - 1)).trimmed();
    if (orderAt >= 0) {
        const int by = sql::nextSignificant(t, orderAt + 1);
        // ORDER without BY leaves plainSql off, so the WHERE text just kept is not used.
        if (by < 0 || !t.at(by).is("by"))
            return;
        sqlOrder = sql::join(t.mid(by + 1)).trimmed();
    }
    plainSql = true;
    // From here the set reads the table itself, with its row identity, while sqlText keeps the
    // query.
    table = tbl;
}

QString DataSet::paramValueSql(const QString& name, QVariantList* binds) const
{
    // An explicit parameter wins; otherwise a master field of the same name gives the value, read
    // from the master's current record; otherwise NULL. Exactly one value is appended per call, so
    // the binds keep pace with the placeholders.
    QVariant v;
    auto it = params.constFind(name.toLower());
    if (it != params.constEnd()) {
        v = *it;
        // Dates go through toEngine into the form the engine stores; other values are bound as
        // set.
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            v = conn->toEngine(v, v.typeId() == QMetaType::QDate ? ftDate : ftDateTime);
    } else if (master && master->active()) {
        const int f = master->fieldIndex(name);
        if (f >= 0)
            v = conn->toEngine(master->value(f), master->fieldKind(f));
    }
    binds->append(v);
    return QStringLiteral("?");
}

// Replaces named parameters by positional ones, collecting their values.
static QString positional(const QString& text, const std::function<QString(const QString&)>& param)
{
    // Each Param token is replaced by what param returns, and param appends its value, so values
    // come in the order the parameters appear; the name passed is the token without its first
    // character.
    QList<sql::Token> t = sql::lex(text);
    bool any = false;
    for (sql::Token& k : t)
        if (k.type == sql::Token::Param) {
            k.text = param(k.text.mid(1));
            any = true;
        }
    // Without parameters the text is returned untouched rather than rejoined from tokens.
    return any ? sql::join(t) : text;
}

// Joins with AND, in this order, the exclusion of pinned records, the recognised query's WHERE,
// the filter and the master link; values are appended to binds in the same order as their
// placeholders appear in the text. With nothing to add the result is an empty string.
QString DataSet::whereClause(QVariantList* binds, bool withPins) const
{
    QStringList parts;
    // Records written by this set stay where they were: the engine leaves them out.
    if (withPins && hasRowId && !pins.empty()) {
        QList<qint64> ids;
        QStringList keys;
        for (const Pin& p : pins) {
            // A pinned record with a full key is matched by its key values; the others by row
            // identity, all identities gathered into one rowIdList.
            if (!keyFields.isEmpty() && p.row.key.size() == terms.size())
                keys << QLatin1Char('(') + identWhere(p.row, binds) + QLatin1Char(')');
            else if (p.row.id != 0)
                ids << p.row.id;
        }
        if (!ids.isEmpty())
            keys << conn->rowIdList(ids);
        if (!keys.isEmpty())
            parts << QStringLiteral("NOT (") + keys.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    if (plainSql && !sqlWhere.isEmpty())
        parts << QLatin1Char('(') + positional(sqlWhere, [&](const QString& n) { return paramValueSql(n, binds); }) + QLatin1Char(')');
    // The filter text goes in as written, inside parentheses, with no values bound.
    if (filterOn && !filterText.trimmed().isEmpty())
        parts << QLatin1Char('(') + filterText + QLatin1Char(')');
    // Only table sets follow a master here; query sets take master values through their
    // parameters.
    if (master && sqlText.isEmpty()) {
        const QStringList detail = splitNames(indexFieldText);
        const QStringList mf = splitNames(masterFieldText);
        for (int i = 0; i < detail.size() && i < mf.size(); ++i) {
            QVariant v;
            if (master->active() && master->state() != DataSetState::Inactive) {
                const int f = master->fieldIndex(mf.at(i));
                if (f >= 0)
                    v = conn->toEngine(master->value(f), master->fieldKind(f));
            }
            // A closed master or a missing master field gives 1=0, so the detail shows no rows
            // rather than all of them.
            if (v.isNull()) {
                parts << QStringLiteral("1=0");
            } else {
                parts << detail.at(i) + QStringLiteral(" = ?");
                binds->append(v);
            }
        }
    }
    if (parts.isEmpty())
        return {};
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QString DataSet::orderClause(bool reversed) const
{
    // With ordered terms each direction flips when reversed: desc != reversed is true for a DESC
    // term read forwards or an ASC term read backwards.
    if (ordered) {
        QStringList t;
        for (const Term& term : terms)
            t << (term.desc != reversed ? term.expr + QStringLiteral(" DESC") : term.expr);
        return QStringLiteral(" ORDER BY ") + t.join(QStringLiteral(", "));
    }
    // Otherwise the set's sort, or the recognised query's own ORDER BY, with the row identity
    // appended so that rows with equal sort values still come in a fixed order.
    QString order = sortText.trimmed();
    if (order.isEmpty() && plainSql)
        order = sqlOrder;
    if (order.isEmpty()) {
        // Unsorted SQLite tables come in rowid order; say so when reading
        // them backwards.
        if (reversed)
            return QStringLiteral(" ORDER BY ") + conn->dialect().rowId + QStringLiteral(" DESC");
        return {};
    }
    if (hasRowId)
        order += QStringLiteral(", ") + conn->dialect().rowId;
    if (!reversed)
        return QStringLiteral(" ORDER BY ") + order;
    // Each term the other way round: "a ASC,b DESC" -> "a DESC,b ASC".
    QStringList terms;
    const QList<sql::Token> t = sql::lex(order);
    int depth = 0, start = 0;
    // A term ending in DESC becomes ASC, one ending in ASC becomes DESC and one with neither gets
    // DESC; splitting only at commas of depth zero keeps function arguments together, so "f(a, b),
    // c DESC" gives "f(a, b) DESC,c ASC".
    auto flush = [&](int end) {
        QList<sql::Token> term = t.mid(start, end - start);
        while (!term.isEmpty() && (term.last().type == sql::Token::Space))
            term.removeLast();
        int last = int(term.size()) - 1;
        if (last >= 0 && term.at(last).is("desc"))
            term[last].text = QStringLiteral("ASC");
        else if (last >= 0 && term.at(last).is("asc"))
            term[last].text = QStringLiteral("DESC");
        else
            term.append({sql::Token::Word, QStringLiteral(" DESC")});
        terms << sql::join(term).trimmed();
    };
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i).isPunct('('))
            ++depth;
        else if (t.at(i).isPunct(')'))
            --depth;
        else if (depth == 0 && t.at(i).isPunct(',')) {
            flush(i);
            start = i + 1;
        }
    }
    flush(int(t.size()));
    return QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(','));
}

QString DataSet::selectList() const
{
    QString cols = QStringLiteral("*");
    // With lazyBlobs each blob column is replaced by a flag of the same name, 1 when it holds a
    // value and 0 when NULL, which readRow turns into a LazyBlob marker or a NULL.
    if (lazyBlobs) {
        QStringList c;
        for (const ColumnInfo& f : fields)
            c << (isBlobKind(f.kind) ? QStringLiteral("CASE WHEN %1 IS NULL THEN 0 ELSE 1 END AS %1").arg(f.name) : f.name);
        cols = c.join(QStringLiteral(", "));
    }
    // The values of the order's terms, as the engine compares them: a row
    // read is where the next read goes on from.
    if (ordered || !keyFields.isEmpty()) {
        // The key columns follow the fields as tess_k0, tess_k1 and so on, cast to text on
        // PostgreSQL; their values are bound back into the conditions of the next read.
        const bool pg = conn->kind() == EngineKind::PostgreSQL;
        for (int i = 0; i < terms.size(); ++i)
            cols += (pg ? QStringLiteral(", (%1)::text AS tess_k%2") : QStringLiteral(", %1 AS tess_k%2"))
                        .arg(terms.at(i).expr)
                        .arg(i);
    }
    // The identity comes first as tess_rid; readRow and readRows rely on the layout identity,
    // fields, key columns.
    if (hasRowId)
        return conn->dialect().rowId + QStringLiteral(" AS tess_rid, ") + cols;
    return cols;
}

QString DataSet::baseSelect(QVariantList* binds, bool reversed) const
{
    if (!table.isEmpty())
        return QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + table + whereClause(binds) + orderClause(reversed);
    // A query is read as the subquery tess_q; its own parameters come first in the text, so their
    // values are bound before those of the WHERE. Only table sets are read backwards (readAround
    // checks it), so no direction is passed here.
    const QString inner = positional(sqlText, [&](const QString& n) { return paramValueSql(n, binds); });
    return QStringLiteral("SELECT * FROM (") + inner + QStringLiteral(") tess_q") + whereClause(binds) + orderClause();
}

std::unique_ptr<Cursor> DataSet::run(const QString& text, const QVariantList& binds, bool fewRows)
{
    return conn->cursor(text, binds, fewRows);
}

DataSet::Row DataSet::readRow(Cursor& q, bool packed) const
{
    Row r;
    int off = 0;
    // Column 0 is the identity when the set has one; the fields start after it.
    if (hasRowId) {
        r.id = conn->packRowId(q.value(0));
        off = 1;
    }
    // Rows from block reads try the packed form first; when the cursor can not give a raw cell,
    // every cell is converted now instead.
    if (!packed || !packRow(q, off, &r)) {
        r.v.resize(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            QVariant raw = q.value(off + i);
            const FieldKind kind = fields.at(i).kind;
            if (lazyBlobs && isBlobKind(kind))
                r.v[i] = raw.toInt() == 1 ? QVariant::fromValue(LazyBlob()) : QVariant();
            else if (raw.typeId() == QMetaType::QString && (kind == ftString || kind == ftMemo || kind == ftWideString))
                r.v[i] = std::move(raw);   // text as it came, not copied
            else
                r.v[i] = Connection::fromEngine(raw, kind);
        }
    }
    // The key values stay as the engine gave them, ready to be bound into the next read's
    // conditions.
    if (ordered || !keyFields.isEmpty()) {
        r.key.resize(terms.size());
        for (int i = 0; i < terms.size(); ++i)
            r.key[i] = q.value(off + int(fields.size()) + i);
    }
    return r;
}

namespace {

// A packed row: a table of where each cell begins, then per cell a tag and
// what it holds (8 bytes for numbers, a length and UTF-8 for text).
enum PackTag : char { PackNull, PackInteger, PackReal, PackText, PackBool, PackLazyBlob };

} // namespace

// Layout: a table of 4-byte cell offsets, then per cell a tag byte and its payload. Two cells, a
// NULL and an integer, give offsets 8 and 9, the NULL tag at byte 8, the integer tag at 9 and 8
// bytes after it, 18 bytes in all. False when a cell has no raw form, and then r->packed is left
// as it was.
bool DataSet::packRow(Cursor& q, int off, Row* r) const
{
    // Written into a scratch buffer first, then copied once.
    thread_local std::vector<char> buf;
    const int n = int(fields.size());
    buf.resize(size_t(n) * 4);
    auto put = [](const void* d, size_t len) {
        const size_t at = buf.size();
        buf.resize(at + len);
        memcpy(buf.data() + at, d, len);
    };
    Cursor::Raw c;
    for (int i = 0; i < n; ++i) {
        if (!q.raw(off + i, &c))
            return false;
        const quint32 at = quint32(buf.size());
        memcpy(buf.data() + 4 * i, &at, 4);
        if (lazyBlobs && isBlobKind(fields.at(i).kind)) {
            // The blob flag may arrive as an integer, a real or text; only a value of 1 means the
            // blob is there.
            const bool there = (c.type == Cursor::Raw::Integer || c.type == Cursor::Raw::Bool) ? c.i == 1
                               : c.type == Cursor::Raw::Real                                   ? c.d == 1
                               : c.type == Cursor::Raw::Text ? QByteArray::fromRawData(c.text, c.size).toInt() == 1
                                                             : false;
            buf.push_back(there ? PackLazyBlob : PackNull);
            continue;
        }
        switch (c.type) {
        case Cursor::Raw::Null:
            buf.push_back(PackNull);
            break;
        case Cursor::Raw::Integer:
        case Cursor::Raw::Bool:
            buf.push_back(c.type == Cursor::Raw::Integer ? PackInteger : PackBool);
            put(&c.i, 8);
            break;
        case Cursor::Raw::Real:
            buf.push_back(PackReal);
            put(&c.d, 8);
            break;
        case Cursor::Raw::Text: {
            buf.push_back(PackText);
            const quint32 len = quint32(c.size);
            put(&len, 4);
            put(c.text, size_t(c.size));
            break;
        }
        }
    }
    r->packed = QByteArray(buf.data(), qsizetype(buf.size()));
    return true;
}

// One cell of a packed row as a value of its field's kind (as readRow
// would have made it).
QVariant DataSet::packedCell(const Row& r, int f) const
{
    // Precondition: r.packed is not empty and f is a field number. The tag byte sits at the cell's
    // offset and its payload right after it; text carries a 4-byte length and UTF-8.
    const char* b = r.packed.constData();
    quint32 at;
    memcpy(&at, b + 4 * f, 4);
    const char* c = b + at + 1;
    QVariant raw;
    switch (PackTag(b[at])) {
    case PackNull:
        return {};
    case PackLazyBlob:
        return QVariant::fromValue(LazyBlob());
    case PackInteger: {
        qint64 i;
        memcpy(&i, c, 8);
        raw = qlonglong(i);
        break;
    }
    case PackBool: {
        qint64 i;
        memcpy(&i, c, 8);
        raw = i != 0;
        break;
    }
    case PackReal: {
        double d;
        memcpy(&d, c, 8);
        raw = d;
        break;
    }
    case PackText: {
        quint32 len;
        memcpy(&len, c, 4);
        QString t = QString::fromUtf8(c + 4, qsizetype(len));
        const FieldKind kind = fields.at(f).kind;
        // Text fields return the string directly, as readRow would; other kinds get the same
        // fromEngine conversion as there.
        if (kind == ftString || kind == ftMemo || kind == ftWideString)
            return t;
        raw = std::move(t);
        break;
    }
    }
    return Connection::fromEngine(raw, fields.at(f).kind);
}

// A packed row is unpacked in place: it stays the same record, only its
// representation changes.
void DataSet::decodeAll(const Row& r) const
{
    // Rows are shared through the cache and the pins; decoding changes only their representation,
    // and the emptied packed buffer makes a second call return at once.
    if (r.packed.isEmpty())
        return;
    Row& w = const_cast<Row&>(r);
    w.v.resize(fields.size());
    for (int f = 0; f < fields.size(); ++f)
        w.v[f] = packedCell(r, f);
    w.packed.clear();
}

// ---- rows -------------------------------------------------------------------
//
// A position the user sees (the view) is either a pinned record (written by
// this set since it was read) or a row of the engine's result, which leaves
// the pinned records out. Engine rows are read a block at a time into a small
// cache; unsorted tables are read by row identity from the nearest known one
// (keyset), so any page costs about what the first one does.

const DataSet::Row* DataSet::cachedEngineRow(int e)
{
    // Blocks are keyed by their first engine position: with blocks at 0 (50 rows) and 100, e = 120
    // is row 20 of the block at 100, while e = 60 lies past the block at 0 and gives null. A hit
    // marks the block used for storeBlock's eviction.
    auto it = cache.upper_bound(e);
    if (it == cache.begin())
        return nullptr;
    --it;
    const int i = e - it->first;
    if (i < 0 || i >= it->second.rows.size())
        return nullptr;
    it->second.used = ++useClock;
    return &it->second.rows.at(i);
}

const DataSet::Row* DataSet::engineRow(int e)
{
    // A negative engineCount means the count is unknown, and then there is no upper bound.
    if (e < 0 || (engineCount >= 0 && e >= engineCount))
        return nullptr;
    if (const Row* r = cachedEngineRow(e))
        return r;
    // A miss reads a block around e; the row can still be missing when e lies past the last row.
    readAround(e);
    return cachedEngineRow(e);
}

QString DataSet::keysetOrder(bool descending) const
{
    // Only SQLite gets an explicit rowid order; on other engines keyset reads take the engine's
    // own order, which readAround reads forwards only.
    if (conn->kind() != EngineKind::SQLite)
        return {};
    return QStringLiteral(" ORDER BY ") + conn->dialect().rowId + (descending ? QStringLiteral(" DESC") : QString());
}

QString DataSet::limitText(int limit, qint64 offset) const
{
    // A negative limit means no limit. SQLite wants LIMIT before OFFSET, hence LIMIT -1 there:
    // (50, 100) gives " LIMIT 50 OFFSET 100", (-1, 100) on SQLite " LIMIT -1 OFFSET 100", (-1, 0)
    // nothing.
    QString t;
    if (limit >= 0)
        t = QStringLiteral(" LIMIT %1").arg(limit);
    else if (offset > 0)
        t = conn->kind() == EngineKind::SQLite ? QStringLiteral(" LIMIT -1") : QString();
    if (offset > 0)
        t += QStringLiteral(" OFFSET %1").arg(offset);
    return t;
}

// The nearest key known at or before engine position e: `strict` when it
// belongs to row e-1 itself (read rows after it), else the row at `at`
// (read from it, skipping e - at rows).
bool DataSet::anchorFor(int e, Anchor* key, int* at, bool* strict)
{
    // Position 0 has no row before it, so it is read from the start.
    if (e <= 0)
        return false;
    if (const Row* r = cachedEngineRow(e - 1)) {
        *key = Anchor{r->id, r->key};
        *at = e;
        *strict = true;
        return true;
    }
    // Otherwise the last anchor at or before e: with anchors at 0 and 1000 and row 1499 not
    // cached, e = 1500 reads from the anchor row at 1000 and skips 500 rows.
    auto it = anchors.upper_bound(e);
    if (it == anchors.begin())
        return false;
    --it;
    *key = it->second;
    *at = it->first;
    *strict = false;
    return true;
}

// ---- reading in order by key ---------------------------------------------------
//
// A sorted set, or a table with a key of its own, is read in the order of its
// terms (the sort terms, then the identity, so that no two rows tie), a block
// at a time from the key of a row already read. NULLs go where the engine
// puts them: first on SQLite, last on PostgreSQL, read ascending.

bool DataSet::nullsAfter(bool desc) const
{
    // True when NULLs come after values in the reading direction: PostgreSQL puts them last
    // ascending and first descending, SQLite the other way round.
    return conn->kind() == EngineKind::PostgreSQL ? !desc : desc;
}

// Rows after (`back`: before) key k from term i on; the last term is never NULL.
QString DataSet::afterTerm(int i, const QVector<QVariant>& k, bool strict, bool back, QVariantList* binds) const
{
    const Term& t = terms.at(i);
    const bool desc = t.desc != back;
    const QString op = desc ? QStringLiteral(" < ?") : QStringLiteral(" > ?");
    const QVariant& v = k.at(i);
    const bool null = !v.isValid() || v.isNull();
    // The last term is the identity: strict gives > (or <), otherwise >= (or <=) so that the row
    // with key k itself is read too.
    if (i == terms.size() - 1) {
        binds->append(v);
        return t.expr + (strict ? op : (desc ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?")));
    }
    QString gt, eq;
    QVariantList gb;
    // A NULL key value: where NULLs come first, every non-NULL value lies after it; where they
    // come last, only rows still NULL on this term and after k on the rest do.
    if (null) {
        if (!nullsAfter(desc))
            gt = t.expr + QStringLiteral(" IS NOT NULL");
        eq = t.expr + QStringLiteral(" IS NULL");
    } else {
        gt = t.expr + op;
        gb << v;
        // A nullable term whose NULLs come after values in this direction counts them as greater.
        if (!t.notNull && nullsAfter(desc))
            gt = QLatin1Char('(') + gt + QStringLiteral(" OR ") + t.expr + QStringLiteral(" IS NULL)");
        eq = t.expr + QStringLiteral(" = ?");
    }
    // The rest is built first into rb, then the values are appended in the order their
    // placeholders appear: the greater test, the equality, the rest. For terms (a ASC, id ASC),
    // key (5, 12), strict, forwards on SQLite: "(a > ? OR (a = ? AND id > ?))" with 5, 5, 12.
    QVariantList rb;
    const QString rest = afterTerm(i + 1, k, strict, back, &rb);
    binds->append(gb);
    if (!null)
        binds->append(v);
    binds->append(rb);
    if (gt.isEmpty())
        return QLatin1Char('(') + eq + QStringLiteral(" AND ") + rest + QLatin1Char(')');
    return QLatin1Char('(') + gt + QStringLiteral(" OR (") + eq + QStringLiteral(" AND ") + rest + QStringLiteral("))");
}

// The rows after (before) key k as one or two stretches of the order. The
// first term gets a range of its own where it can, so that an index on it
// serves; rows whose first term is NULL are the other stretch.
std::vector<DataSet::Stretch> DataSet::stretches(const QVector<QVariant>& k, bool strict, bool back) const
{
    // A single term, the identity alone, needs no split.
    std::vector<Stretch> out;
    if (terms.size() == 1) {
        Stretch s;
        s.where = afterTerm(0, k, strict, back, &s.binds);
        out.push_back(s);
        return out;
    }
    const Term& t = terms.first();
    const bool desc = t.desc != back;
    const QVariant& v = k.first();
    QVariantList rb;
    const QString rest = afterTerm(1, k, strict, back, &rb);
    Stretch a;
    // A NULL first value: first the rows still NULL there and after k on the rest, then, where
    // NULLs come first, every row with a value.
    if (!v.isValid() || v.isNull()) {
        a.where = t.expr + QStringLiteral(" IS NULL AND ") + rest;
        a.binds = rb;
        out.push_back(a);
        if (!nullsAfter(desc))
            out.push_back(Stretch{t.expr + QStringLiteral(" IS NOT NULL"), {}});
        return out;
    }
    // One direction and no NULL after the first term: a row value says it
    // (quicker for the engine to plan).
    bool rowValue = true;
    for (int i = 1; i < terms.size(); ++i)
        rowValue = rowValue && terms.at(i).notNull && terms.at(i).desc == t.desc;
    // For terms (a, id), both ascending and id never NULL, key (5, 12), strict: "a >= ? AND (a,
    // id) > (?, ?)" with 5, 5, 12; the leading a >= ? lets an index on a bound the scan.
    if (rowValue) {
        QStringList l, r;
        for (int i = 0; i < terms.size(); ++i) {
            l << terms.at(i).expr;
            r << QStringLiteral("?");
        }
        a.where = t.expr + (desc ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?")) + QStringLiteral(" AND (")
                  + l.join(QStringLiteral(", ")) + QStringLiteral(") ") + (desc ? QLatin1Char('<') : QLatin1Char('>'))
                  + (strict ? QString() : QStringLiteral("=")) + QStringLiteral(" (") + r.join(QStringLiteral(", "))
                  + QLatin1Char(')');
        a.binds << v;
        for (const QVariant& x : k)
            a.binds << x;
        out.push_back(a);
        // Rows NULL on a nullable first term come last in this direction and form a stretch of
        // their own, read after the first.
        if (!t.notNull && nullsAfter(desc))
            out.push_back(Stretch{t.expr + QStringLiteral(" IS NULL"), {}});
        return out;
    }
    // The general case: "a >= ? AND (a > ? OR (a = ? AND rest))", the first value bound three
    // times and the rest's values after it.
    a.where = t.expr + (desc ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?")) + QStringLiteral(" AND (") + t.expr
              + (desc ? QStringLiteral(" < ?") : QStringLiteral(" > ?")) + QStringLiteral(" OR (") + t.expr
              + QStringLiteral(" = ? AND ") + rest + QStringLiteral("))");
    a.binds << v << v << v;
    a.binds.append(rb);
    out.push_back(a);
    if (!t.notNull && nullsAfter(desc))
        out.push_back(Stretch{t.expr + QStringLiteral(" IS NULL"), {}});
    return out;
}

void DataSet::readRows(const QString& text, const QVariantList& binds, int limit, QVector<Row>* out)
{
    std::unique_ptr<Cursor> q = run(text, binds, limit <= 1000);
    bool more = q->next();
    // The first read of an open set learns its fields from the result: the identity column and the
    // key columns are dropped, leaving the fields alone, and the name index is rebuilt when next
    // asked for.
    if (fields.isEmpty()) {
        fields = q->columns();
        fieldIdx.clear();
        if (hasRowId && !fields.isEmpty())
            fields.removeFirst();
        if (ordered || !keyFields.isEmpty())
            fields.resize(std::max<qsizetype>(0, fields.size() - terms.size()));
    }
    // limit caps the total size of out, not the rows of this call, so readOrdered can fill one
    // list across stretches.
    for (; more && out->size() < limit; more = q->next())
        out->append(readRow(*q, true));
}

// Up to `limit` rows in the order (`back`: the reverse order) after the row
// with key `from` (all rows when none), the first `skip` of them left out.
void DataSet::readOrdered(const QVector<QVariant>* from, bool strict, bool back, int limit, qint64 skip,
                          QVector<Row>* out)
{
    QVariantList base;
    const QString where = whereClause(&base);
    const QString head = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + table;
    const QString order = orderClause(back);
    // Without a starting key there is one stretch with no condition: every row, in the order.
    const std::vector<Stretch> parts = from ? stretches(*from, strict, back) : std::vector<Stretch>{Stretch{}};
    for (size_t i = 0; i < parts.size() && out->size() < limit; ++i) {
        QVariantList b = base + parts[i].binds;
        QString w = where;
        if (!parts[i].where.isEmpty())
            w += (w.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + parts[i].where;
        // When rows are to be skipped and another stretch follows, this one is counted first, the
        // count capped at skip; a stretch with fewer rows is passed over whole: skipping 120 past
        // a stretch of 80 leaves 40 for the next. The last stretch is never counted; its OFFSET
        // does the skipping.
        qint64 here = skip;
        if (skip > 0 && i + 1 < parts.size()) {
            // How many of the rows to skip this stretch holds.
            std::unique_ptr<Cursor> c = run(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM ") + table + w
                                                + limitText(int(std::min<qint64>(skip, INT_MAX)), 0)
                                                + QStringLiteral(") tess_c"),
                                            b);
            const qint64 n = c->next() ? c->value(0).toLongLong() : 0;
            if (n < skip) {
                skip -= n;
                continue;
            }
        }
        // Once the skip is spent, later stretches are read from their start.
        skip = 0;
        readRows(head + w + order + limitText(limit - int(out->size()), here), b, limit, out);
    }
}

// The engine position of a row (pinned rows left out): the rows before it,
// counted by the engine. -1 when the order has no key.
int DataSet::positionOf(const Row& r)
{
    QVariantList base;
    const QString where = whereClause(&base);
    std::vector<Stretch> parts;
    if (ordered) {
        // -1 also when the row's key is incomplete.
        if (r.key.size() != terms.size())
            return -1;
        // Ordered: the rows before r are the stretches read backwards, strictly, from its key,
        // each counted and summed. Keyset: the rows with a smaller row identity.
        parts = stretches(r.key, true, true);
    } else if (keyset) {
        parts.push_back(Stretch{conn->dialect().rowId + QStringLiteral(" < ") + conn->rowIdLiteral(r.id), {}});
    } else {
        return -1;
    }
    qint64 n = 0;
    for (const Stretch& p : parts) {
        const QString w = where + (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + p.where;
        std::unique_ptr<Cursor> c = run(QStringLiteral("SELECT COUNT(*) FROM ") + table + w, base + p.binds);
        n += c->next() ? c->value(0).toLongLong() : 0;
    }
    return int(n);
}

void DataSet::readAround(int e)
{
    // The block reaches from e towards its neighbours without overlapping them.
    int prevEnd = 0, nextStart = INT_MAX;
    // prevEnd is where the block before e ends and nextStart where the next one begins; with none,
    // 0 and INT_MAX.
    auto it = cache.upper_bound(e);
    if (it != cache.end())
        nextStart = it->first;
    if (it != cache.begin()) {
        --it;
        prevEnd = it->first + int(it->second.rows.size());
    }
    // Each branch adds its own conditions to this WHERE and reads with LIMIT and OFFSET, forwards
    // or backwards; rows read backwards are turned round below.
    QVariantList binds;
    QString where = whereClause(&binds);
    auto addCond = [&](const QString& c) {
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + c;
    };
    const QString rid = conn->dialect().rowId;
    const bool sqlite = conn->kind() == EngineKind::SQLite;
    QString text;
    bool backwards = false;
    int start = 0, limit = kBlock;
    int endBefore = e + 1;   // read backwards: the rows end before this position
    QVector<Row> rowsRead;
    if (keyset || ordered) {
        Anchor key;
        int at = 0;
        bool strict = false;
        const bool have = anchorFor(e, &key, &at, &strict);
        // Going back from the next block read, when it begins near e (the
        // grid scrolled up asks for the top row first). The engine's own
        // order (PostgreSQL) is read forwards only.
        const Row* after = (sqlite || ordered) && nextStart != INT_MAX && nextStart - e <= kBlock
                               ? cachedEngineRow(nextStart)
                               : nullptr;
        // The rows between the nearest key and e that a forward read would have to skip; with no
        // key, all of e.
        const qint64 fromAnchor = have ? e - at : e;
        // Going back from the next block wins unless an anchor lies less than a block before e.
        // With a block cached at 200, nothing at 179 and the nearest anchor at 0, e = 180 reads up
        // to 50 rows before row 200 and stores rows 150 to 199.
        if (after && !(have && fromAnchor < kBlock)) {
            backwards = true;
            endBefore = nextStart;
            limit = std::min(kBlock, nextStart - prevEnd);
            if (ordered) {
                readOrdered(&after->key, true, true, limit, 0, &rowsRead);
            } else {
                addCond(rid + QStringLiteral(" < ") + conn->rowIdLiteral(after->id));
                text = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + table + where
                       + keysetOrder(true) + limitText(limit, 0);
            }
        } else if ((sqlite || ordered) && engineCount > 0 && fromAnchor > engineCount - e) {
            // Nearer to the end: read backwards from it.
            backwards = true;
            // Nearer the known end than the nearest key: with 10000 rows and e = 9990, OFFSET 9
            // skips rows 9999 to 9991, and the 50 rows 9990 down to 9941 are stored from 9941.
            limit = std::min(kBlock, e + 1 - prevEnd);
            if (ordered)
                readOrdered(nullptr, true, true, limit, engineCount - 1 - e, &rowsRead);
            else
                text = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + table + where
                       + keysetOrder(true) + limitText(limit, engineCount - 1 - e);
        } else {
            // Forwards: from e when row e-1 is cached (strict), else from the start of e's 50-row
            // stretch but not inside the block before; a start before the anchor moves to e. With
            // an anchor at 1000 and e = 1234, the read starts at 1200 from the anchor's key,
            // skipping 200 rows.
            start = strict ? e : std::max(prevEnd, e - e % kBlock);
            if (have && start < at)
                start = e;
            // The block stops where the next cached block begins.
            limit = int(std::min<qint64>(kBlock, qint64(nextStart) - start));
            const qint64 skip = have ? start - at : start;
            if (ordered) {
                readOrdered(have ? &key.key : nullptr, strict, false, limit, skip, &rowsRead);
            } else {
                if (have)
                    addCond(rid + (strict ? QStringLiteral(" > ") : QStringLiteral(" >= ")) + conn->rowIdLiteral(key.id));
                text = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + table + where
                       + keysetOrder(false) + limitText(limit, skip);
            }
        }
    } else {
        // Sets read by offset: backwards needs a table with row identity and an order to reverse,
        // which SQLite's rowid order provides.
        const bool canReverse = hasRowId && !table.isEmpty() && (sqlite || !orderClause().isEmpty());
        // baseSelect builds its own WHERE and values, so the ones gathered above are dropped.
        binds.clear();
        // Beyond half of a known count, with row e-1 not cached, reading from the end skips fewer
        // rows: 1000 rows and e = 900 give OFFSET 99.
        if (canReverse && engineCount > 0 && e > engineCount / 2 && cachedEngineRow(e - 1) == nullptr) {
            backwards = true;
            limit = std::min(kBlock, e + 1 - prevEnd);
            text = baseSelect(&binds, true) + limitText(limit, engineCount - 1 - e);
        } else {
            start = std::max(prevEnd, e - e % kBlock);
            limit = int(std::min<qint64>(kBlock, qint64(nextStart) - start));
            text = baseSelect(&binds) + limitText(limit, start);
        }
    }
    rowsRead.reserve(limit);
    if (!text.isEmpty())
        readRows(text, binds, limit, &rowsRead);
    // Rows read backwards come in reverse order; turned round, they end just before endBefore (e +
    // 1, or the next block's start).
    if (backwards) {
        std::reverse(rowsRead.begin(), rowsRead.end());
        start = endBefore - int(rowsRead.size());
    } else if (rowsRead.size() < limit && nextStart == INT_MAX) {
        // A short read at the end: now the count is known.
        engineCount = start + int(rowsRead.size());
    }
    // engineSeen is the highest engine position read so far, which loadedCount uses while the
    // count is unknown.
    if (!rowsRead.isEmpty()) {
        engineSeen = std::max(engineSeen, start + int(rowsRead.size()));
        storeBlock(start, std::move(rowsRead));
    }
}

void DataSet::storeBlock(int start, QVector<Row>&& rowsRead)
{
    if (keyset || ordered) {
        // A few keys stay known after their block has gone, so that a
        // jump lands near one of them.
        auto a = anchors.upper_bound(start);
        // A new anchor only when none lies within kAnchorGap positions before start: with an
        // anchor at 0, a block at 950 adds none and one at 1000 adds one.
        if (a == anchors.begin() || std::prev(a)->first <= start - kAnchorGap)
            anchors[start] = Anchor{rowsRead.front().id, rowsRead.front().key};
    }
    cache[start] = Block{std::move(rowsRead), ++useClock};
    // Past kMaxBlocks the least recently used block goes, found by a linear walk over the blocks.
    while (cache.size() > size_t(kMaxBlocks)) {
        auto oldest = cache.begin();
        for (auto i = cache.begin(); i != cache.end(); ++i)
            if (i->second.used < oldest->second.used)
                oldest = i;
        cache.erase(oldest);
    }
}

// Engine row e has left the engine's result (deleted, or pinned): the rows
// after it move up one place.
void DataSet::removeEngineRow(int e)
{
    // Blocks after e move down one position; the block holding e loses that row and goes when it
    // is left empty; anchors after e move down too.
    std::map<int, Block> moved;
    for (auto& [s, b] : cache) {
        if (s > e) {
            moved.emplace(s - 1, std::move(b));
        } else if (e < s + b.rows.size()) {
            b.rows.removeAt(e - s);
            if (!b.rows.isEmpty())
                moved.emplace(s, std::move(b));
        } else {
            moved.emplace(s, std::move(b));
        }
    }
    cache = std::move(moved);
    std::map<int, Anchor> shifted;
    for (const auto& [at, key] : anchors)
        shifted.emplace_hint(shifted.end(), at > e ? at - 1 : at, key);
    anchors = std::move(shifted);
    // A known count drops by one; an unknown one is counted again, the new generation superseding
    // any count on its way.
    if (engineSeen > e)
        --engineSeen;
    if (engineCount > 0)
        --engineCount;
    else if (engineCount < 0)
        startCount();
}

// pins is kept sorted by pos. Each pin before view takes one engine position away; a pin at view
// is handed back instead of a position. With pins at 2 and 5, view 3 is engine row 2, view 5 is
// the pin and view 6 is engine row 4.
int DataSet::viewToEngine(int view, const Pin** pin) const
{
    *pin = nullptr;
    int before = 0;
    for (const Pin& p : pins) {
        if (p.pos == view) {
            *pin = &p;
            return -1;
        }
        if (p.pos > view)
            break;
        ++before;
    }
    return view - before;
}

// The inverse for an engine row: each pin at or before the growing position pushes it on; with
// pins at 2 and 5, engine row 4 is view 6.
int DataSet::engineToView(int e) const
{
    int v = e;
    for (const Pin& p : pins) {
        if (p.pos > v)
            break;
        ++v;
    }
    return v;
}

const DataSet::Row* DataSet::rowAt(int view)
{
    // Rows handed out by rowAt are decoded; valueAt reads single cells of packed rows without
    // decoding them.
    const Row* r = rowCells(view);
    if (r)
        decodeAll(*r);
    return r;
}

// The row at a view position, its cells possibly not yet converted.
const DataSet::Row* DataSet::rowCells(int view)
{
    // The pending insert takes view position pendingAt and moves the rows after it down: with
    // pendingAt 3, view 3 is the pending record and view 5 is what is otherwise view 4.
    if (st == DataSetState::Insert) {
        if (view == pendingAt)
            return &pending;
        if (view > pendingAt)
            --view;
    }
    if (view < 0)
        return nullptr;
    const Pin* pin = nullptr;
    const int e = viewToEngine(view, &pin);
    if (pin)
        return &pin->row;
    return engineRow(e);
}

// The record at a view position (no pending insert) replaced by r.
void DataSet::replaceRow(int view, const Row& r)
{
    const Pin* pin = nullptr;
    const int e = viewToEngine(view, &pin);
    if (pin) {
        const_cast<Pin*>(pin)->row = r;
        return;
    }
    // An engine row not in the cache is left alone; it is read afresh when asked for.
    if (const Row* c = cachedEngineRow(e))
        *const_cast<Row*>(c) = r;
}

// A record written at a view position stays there until the set is read again.
void DataSet::pinRow(int view, const Row& r)
{
    const Pin* pin = nullptr;
    const int e = viewToEngine(view, &pin);
    if (pin) {
        const_cast<Pin*>(pin)->row = r;
        return;
    }
    // The engine row leaves the engine's positions and the pin takes its view position, so every
    // other row keeps its view position.
    removeEngineRow(e);
    auto at = std::lower_bound(pins.begin(), pins.end(), view, [](const Pin& p, int v) { return p.pos < v; });
    pins.insert(at, Pin{view, r});
}

// The record at a view position leaves the view.
void DataSet::dropRow(int view)
{
    const Pin* pin = nullptr;
    const int e = viewToEngine(view, &pin);
    if (pin)
        pins.erase(pins.begin() + (pin - pins.data()));
    else
        removeEngineRow(e);
    // Pins after the dropped position move up to close the gap.
    for (Pin& p : pins)
        if (p.pos > view)
            --p.pos;
}

// The condition that finds a record: its key where the table has one, else
// its row identity.
QString DataSet::identWhere(const Row& r, QVariantList* binds) const
{
    // Key values sit in r.key after the sortTerms sort values: with a sort on name and key id,
    // r.key is (name, id) and only id is bound.
    if (keyFields.isEmpty() || r.key.size() != terms.size())
        return conn->dialect().rowId + QStringLiteral(" = ") + conn->rowIdLiteral(r.id);
    QStringList c;
    for (int j = 0; j < keyFields.size(); ++j) {
        c << fields.at(keyFields.at(j)).name + QStringLiteral(" = ?");
        binds->append(r.key.at(sortTerms + j));
    }
    return c.join(QStringLiteral(" AND "));
}

bool DataSet::sameIdentity(const Row& a, const Row& b) const
{
    // Only the key part of r.key is compared, past the sort values; without a full key, the row
    // identities.
    if (keyFields.isEmpty() || a.key.size() != terms.size() || b.key.size() != terms.size())
        return a.id == b.id;
    for (int j = sortTerms; j < terms.size(); ++j)
        if (a.key.at(j) != b.key.at(j))
            return false;
    return true;
}

// A record written again is still where the engine's order puts it.
bool DataSet::samePlace(const Row& a, const Row& b) const
{
    // Ordered: the same sort and key values, and the same row identity when that is the
    // tie-breaker. Keyset: the same row identity. A set read by offset has no known place, so post
    // pins every record written there.
    if (ordered)
        return a.key.size() == terms.size() && a.key == b.key && (!keyFields.isEmpty() || a.id == b.id);
    if (keyset)
        return a.id == b.id;
    return false;
}

bool DataSet::readRecord(const Row& r, Row* out, bool forUpdate)
{
    QVariantList binds;
    QString text = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ")
                   + identWhere(r, &binds);
    // For a write on PostgreSQL the row found is locked with FOR UPDATE.
    if (forUpdate && conn->kind() == EngineKind::PostgreSQL)
        text += QStringLiteral(" FOR UPDATE");
    std::unique_ptr<Cursor> q = run(text, binds);
    if (!q->next())
        return false;
    *out = readRow(*q);
    return true;
}

bool DataSet::readById(qint64 id, Row* out, bool forUpdate)
{
    // An empty key makes identWhere use the row identity.
    Row r;
    r.id = id;
    return readRecord(r, out, forUpdate);
}

// On PostgreSQL a row changed by somebody else has a new ctid, and the old
// one finds nothing. The record is found again when exactly one row holds
// the values it was read with in every field this user has not changed.
bool DataSet::findMoved(const Row& orig, Row* out)
{
    // A keyed table finds its record by key, so this applies only to PostgreSQL tables without
    // one.
    if (conn->kind() != EngineKind::PostgreSQL || !keyFields.isEmpty())
        return false;
    QStringList conds;
    QVariantList binds;
    for (int i = 0; i < fields.size(); ++i) {
        // Fields this user changed, blobs and blobs never loaded say nothing of the stored values
        // and are left out; a field name that would need quoting ends the search.
        if (changed.value(i) || isBlobKind(fields.at(i).kind) || isLazy(orig.v.at(i)))
            continue;
        if (!sql::isBareIdentifier(fields.at(i).name, nullptr, 1000))
            return false;
        const QVariant v = orig.v.at(i);
        if (!v.isValid() || v.isNull()) {
            conds << fields.at(i).name + QStringLiteral(" IS NULL");
        } else {
            conds << fields.at(i).name + QStringLiteral(" = ?");
            binds << conn->toEngine(v, fields.at(i).kind);
        }
    }
    if (conds.isEmpty())
        return false;
    QVariantList where;
    const QString w = whereClause(&where);
    // LIMIT 2 is enough to tell one match from several.
    const QString text = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + table + w
                         + (w.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "))
                         + conds.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 2");
    std::unique_ptr<Cursor> q = run(text, where + binds);
    if (!q->next())
        return false;
    Row r = readRow(*q);
    // A second row means the values do not single out the record.
    if (q->next())
        return false;
    *out = r;
    return true;
}

bool DataSet::sameRecord(const Row& a, const Row& b) const
{
    if (a.v.size() != b.v.size())
        return false;
    for (int i = 0; i < a.v.size(); ++i) {
        const QVariant& x = a.v.at(i);
        const QVariant& y = b.v.at(i);
        // NULL and invalid count as the same; in blob fields a loaded value and an unread one
        // count as equal.
        const bool nx = !x.isValid() || x.isNull(), ny = !y.isValid() || y.isNull();
        if (nx || ny) {
            if (nx != ny)
                return false;
            continue;
        }
        if (isLazy(x) || isLazy(y)) {
            if (isLazy(x) != isLazy(y) && !isBlobKind(fields.at(i).kind))
                return false;
            continue;
        }
        if (x != y)
            return false;
    }
    return true;
}

QVariant DataSet::blobValue(Row& r, int f)
{
    if (!isLazy(r.v.at(f)))
        return r.v.at(f);
    QVariantList binds;
    const QString where = identWhere(r, &binds);
    std::unique_ptr<Cursor> q =
        run(QStringLiteral("SELECT ") + fields.at(f).name + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + where,
            binds);
    const QVariant v = q->next() ? q->value(0) : QVariant();
    // The fetched value replaces the marker in the row, so later reads of the cell need no query;
    // a NULL is kept as an empty variant, anything else as bytes.
    r.v[f] = v.isNull() ? QVariant() : QVariant(v.toByteArray());
    return r.v.at(f);
}

// ---- counting -----------------------------------------------------------------

int DataSet::baseCount()
{
    // An unknown count is taken now, on the set's own connection; the generation bump makes any
    // background count drop its result.
    if (engineCount < 0) {
        QVariantList binds;
        QString text;
        if (!table.isEmpty())
            text = QStringLiteral("SELECT COUNT(*) FROM ") + table + whereClause(&binds);
        else
            text = QStringLiteral("SELECT COUNT(*) FROM (")
                   + positional(sqlText, [&](const QString& n) { return paramValueSql(n, &binds); })
                   + QStringLiteral(") tess_q") + whereClause(&binds);
        engineCount = conn->scalar(text, binds).toInt();
        liveCount->store(++countGeneration);
    }
    // Pinned records come on top of the engine's rows: 40 engine rows and 2 pins give 42.
    return engineCount + int(pins.size());
}

int DataSet::knownCount() const
{
    // -1 for an open set whose count is not known yet, 0 for a closed one.
    if (!active() || engineCount < 0)
        return active() ? -1 : 0;
    return engineCount + int(pins.size()) + (st == DataSetState::Insert ? 1 : 0);
}

int DataSet::loadedCount() const
{
    if (!active())
        return 0;
    const int n = knownCount();
    if (n >= 0)
        return n;
    // While the count is unknown: the rows seen so far, stretched by any pin beyond them;
    // engineSeen 100 with pins at 3 and 150 gives 151.
    int seen = engineSeen;
    for (const Pin& p : pins)
        seen = std::max(seen + 1, p.pos + 1);
    return seen + (st == DataSetState::Insert ? 1 : 0);
}

// Counts the records on a connection of its own, so that nobody waits for
// it; the result counts only while the set has not changed meanwhile.
void DataSet::startCount()
{
    // Any earlier background count now sees a newer generation and stops.
    const int generation = ++countGeneration;
    liveCount->store(generation);
    // It starts once the window has had its first page: after the events
    // already waiting.
    QMetaObject::invokeMethod(
        this, [this, generation] {
            // A reset between now and the queued call moves the generation on, and then nothing is
            // counted.
            if (generation == countGeneration)
                countInBackground(generation);
        },
        Qt::QueuedConnection);
}

void DataSet::countInBackground(int generation)
{
    // Nothing to do when the count is already known or there is no server for a second connection;
    // only SQLite and PostgreSQL are counted in the background.
    if (engineCount >= 0 || !conn || conn->params().server.isEmpty() || !QCoreApplication::instance()
        || (conn->kind() != EngineKind::SQLite && conn->kind() != EngineKind::PostgreSQL))
        return;
    QVariantList binds;
    QString text;
    // A table is counted a stretch of row identities at a time, so that a
    // count nobody wants any more stops soon.
    const bool chunked = hasRowId && !table.isEmpty();
    // The statement is the same as baseCount's.
    if (!table.isEmpty())
        text = QStringLiteral("SELECT COUNT(*) FROM ") + table + whereClause(&binds);
    else
        text = QStringLiteral("SELECT COUNT(*) FROM (")
               + positional(sqlText, [&](const QString& n) { return paramValueSql(n, &binds); })
               + QStringLiteral(") tess_q") + whereClause(&binds);
    // Decides whether a range condition is joined with AND or starts its own WHERE.
    const bool hasWhere = text.contains(QLatin1String(" WHERE "));
    const QString tableName = table;
    // Everything the worker uses is copied, since it runs on a pool thread with a connection of
    // its own; the set is reached only through self, back on the application object's thread.
    const ConnectionParams params = conn->params();
    QPointer<DataSet> self(this);
    std::shared_ptr<std::atomic<int>> live = liveCount;
    // The shared counter holds this generation; the worker checks it before starting and before
    // each range.
    live->store(generation);
    QThreadPool::globalInstance()->start([=] {
        // A count the set no longer wants is not started.
        if (live->load() != generation)
            return;
        int n = -1;
        try {
            Connection c;
            c.open(params);
            if (!chunked) {
                // Query sets, and tables without identity, are counted in one statement.
                n = c.scalar(text, binds).toInt();
            } else {
                const bool pg = c.kind() == EngineKind::PostgreSQL;
                const QString rid = c.dialect().rowId;
                // SQLite: rowid ranges; PostgreSQL: ranges of pages by ctid.
                const qint64 end = pg ? c.scalar(QStringLiteral("SELECT pg_relation_size(to_regclass(?)) / "
                                                                 "current_setting('block_size')::int"),
                                                  {tableName}).toLongLong()
                                      : c.scalar(QStringLiteral("SELECT MAX(rowid) FROM ") + tableName).toLongLong();
                const qint64 step = pg ? 8192 : 1000000;
                auto bound = [&](qint64 at) {
                    // PostgreSQL bounds are tids at offset 0 of page lo, so each range holds whole
                    // pages.
                    return pg ? QStringLiteral("'(%1,0)'::tid").arg(at) : QString::number(at);
                };
                const QString glue = hasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
                qint64 total = 0;
                // Ranges follow each other with no gap or overlap, the last open-ended: SQLite
                // with MAX(rowid) 2500000 counts rowid > 0 and <= 1000000, then > 1000000 and <=
                // 2000000, then > 2000000. PostgreSQL counts 8192 pages at a time by ctid.
                for (qint64 lo = 0;; lo += step) {
                    if (live->load() != generation)
                        return;
                    QString range = rid + (pg ? QStringLiteral(" >= ") : QStringLiteral(" > ")) + bound(lo);
                    if (lo + step <= end)
                        range += QStringLiteral(" AND ") + rid + (pg ? QStringLiteral(" < ") : QStringLiteral(" <= "))
                                 + bound(lo + step);
                    total += c.scalar(text + glue + range, binds).toLongLong();
                    if (lo + step > end)
                        break;
                }
                n = int(total);
            }
        } catch (const std::exception&) {
        }
        // A failed count leaves n at -1, which countArrived ignores; the result is queued to the
        // application object.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, generation, n] {
                // A set destroyed meanwhile is skipped through the QPointer.
                if (self)
                    self->countArrived(generation, n);
            },
            Qt::QueuedConnection);
    });
}

void DataSet::countArrived(int generation, int n)
{
    // A stale generation, a failed count, a count taken synchronously meanwhile or a closed set
    // leave everything as it is.
    if (generation != countGeneration || n < 0 || engineCount >= 0 || !active())
        return;
    engineCount = n;
    // Listeners get the full count, pins and pending insert included.
    emit recordCountKnown(knownCount());
}

void DataSet::resetRows()
{
    // The master link values read for are recorded, so followMaster can tell when rows need
    // reading again.
    followedLink = masterLinkValues();
    cache.clear();
    anchors.clear();
    pins.clear();
    engineCount = -1;
    engineSeen = 0;
    // Any count running for the rows just dropped is abandoned.
    liveCount->store(++countGeneration);
    // The sort, the key or the identity may have changed since the last read.
    setupOrder();
}

// The order rows are read in: the sort's terms, then the table's key or the
// row identity, so that no two rows tie and a row read tells where the next
// read goes on. A sort the key can not follow (NULLS FIRST/LAST, a column
// by number) is read by position.
void DataSet::setupOrder()
{
    terms.clear();
    sortTerms = 0;
    ordered = keyset = false;
    // Sets without row identity, and query sets, are read by offset.
    if (!hasRowId || table.isEmpty())
        return;
    QString order = sortText.trimmed();
    if (order.isEmpty() && plainSql)
        order = sqlOrder;
    bool orderable = true;
    QList<Term> sorted;
    if (!order.isEmpty()) {
        const QList<sql::Token> t = sql::lex(order);
        int depth = 0, start = 0;
        auto flush = [&](int end) {
            QList<sql::Token> term = t.mid(start, end - start);
            auto trim = [&term] {
                while (!term.isEmpty() && (term.last().type == sql::Token::Space || term.last().type == sql::Token::Comment))
                    term.removeLast();
            };
            trim();
            Term x;
            // A trailing ASC or DESC sets the direction and is taken off the expression.
            if (!term.isEmpty() && (term.last().is("asc") || term.last().is("desc"))) {
                x.desc = term.last().is("desc");
                term.removeLast();
                trim();
            }
            int words = 0;
            for (const sql::Token& k : term) {
                // NULLS FIRST/LAST or a lone column number can not be turned into key conditions,
                // so such a sort is read by position: "name DESC, 2" leaves the order to
                // orderClause.
                if (k.is("nulls"))
                    orderable = false;
                if (k.type != sql::Token::Space && k.type != sql::Token::Comment)
                    ++words;
            }
            if (words == 0 || (words == 1 && sql::nextSignificant(term, 0) >= 0
                               && term.at(sql::nextSignificant(term, 0)).type == sql::Token::Number))
                orderable = false;
            x.expr = sql::join(term).trimmed();
            sorted << x;
        };
        for (int i = 0; i < t.size(); ++i) {
            if (t.at(i).isPunct('('))
                ++depth;
            else if (t.at(i).isPunct(')'))
                --depth;
            else if (depth == 0 && t.at(i).isPunct(',')) {
                flush(i);
                start = i + 1;
            }
        }
        flush(int(t.size()));
    }
    if (orderable)
        terms = sorted;
    // sortTerms counts the sort's own terms; the key or identity terms follow them.
    sortTerms = int(terms.size());
    // The identity breaks ties in the direction of the sort, so that an index
    // on a single sort column serves the whole order.
    const bool down = sortTerms > 0 && terms.first().desc;
    if (keyFields.isEmpty())
        terms << Term{conn->dialect().rowId, down, true};
    else
        for (int f : keyFields)
            terms << Term{fields.at(f).name, down, true};
    // No sort and no key gives keyset reading by row identity alone; a sort on name with key id
    // gives terms (name, id) and ordered reading; a sort that can not be followed sets neither,
    // and the set is read by offset.
    ordered = orderable && (sortTerms > 0 || !keyFields.isEmpty());
    keyset = orderable && sortTerms == 0 && keyFields.isEmpty();
}

// ---- scanning ---------------------------------------------------------------

int DataSet::scanRows(const QList<int>& want, const RowFn& fn, int from, bool withIds)
{
    // fn gets each row's view position, its row identity (0 unless asked for) and the wanted
    // values, and returns false to stop; the result is where it stopped, or -1 when every row
    // passed.
    if (!active())
        return -1;
    from = std::max(0, from);
    // The record being inserted is not in the engine: positions after it move.
    const int pendingPos = st == DataSetState::Insert ? pendingAt : -1;
    // The pending insert is skipped but positions after it are reported as shown: with the pending
    // record at 2, from = 4 scans from view 3 without it and reports 4.
    auto shown = [&](int v) { return pendingPos >= 0 && v >= pendingPos ? v + 1 : v; };
    if (pendingPos >= 0 && from > pendingPos)
        --from;
    int e = from;
    size_t p = 0;
    // e becomes the engine position of from: with pins at 1 and 3, from = 5 is engine row 3; pins
    // exactly at from are handed out first by pinned().
    while (p < pins.size() && pins[p].pos < from) {
        ++p;
        --e;
    }
    QVariantList binds;
    QString where = whereClause(&binds);
    QString text;
    // Only the columns asked for, where their names can be written bare.
    const bool named = !table.isEmpty() && std::all_of(want.begin(), want.end(), [this](int f) {
        return sql::isBareIdentifier(fields.at(f).name, nullptr, 1000) && !isBlobKind(fields.at(f).kind);
    });
    QList<int> col;
    QString list;
    // Row identities are read only when asked for (they cost a conversion per row).
    const bool ids = hasRowId && (withIds || !named);
    if (named) {
        QStringList c;
        if (ids)
            c << conn->dialect().rowId;
        for (int i = 0; i < want.size(); ++i) {
            c << fields.at(want.at(i)).name;
            col << (ids ? 1 : 0) + i;
        }
        list = c.join(QStringLiteral(", "));
    } else {
        list = selectList();
        for (int f : want)
            col << (hasRowId ? 1 : 0) + f;
    }
    if (!table.isEmpty()) {
        qint64 skip = e;
        // A keyset table starts from the nearest anchor instead of skipping from the first row.
        if (keyset) {
            Anchor key;
            int at = 0;
            bool strict = false;
            if (anchorFor(e, &key, &at, &strict)) {
                where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + conn->dialect().rowId
                         + (strict ? QStringLiteral(" > ") : QStringLiteral(" >= ")) + conn->rowIdLiteral(key.id);
                skip = e - at;
            }
            text = QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + table + where + keysetOrder(false);
        } else {
            text = QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + table + where + orderClause();
        }
        // One query with no limit, read only as far as fn goes; the block cache is not used.
        text += limitText(-1, skip);
    } else {
        binds.clear();
        text = baseSelect(&binds) + limitText(-1, e);
    }
    std::unique_ptr<Cursor> q = run(text, binds);
    QVector<QVariant> vals(want.size());
    int v = from;
    auto pinned = [&]() -> bool {
        // Pinned records at this position come first.
        while (p < pins.size() && pins[p].pos == v) {
            for (int i = 0; i < want.size(); ++i)
                vals[i] = pins[p].row.v.at(want.at(i));
            if (!fn(shown(v), pins[p].row.id, vals))
                return true;
            ++p;
            ++v;
        }
        return false;
    };
    for (;;) {
        if (pinned())
            return shown(v);
        if (!q->next())
            break;
        for (int i = 0; i < want.size(); ++i)
            vals[i] = Connection::fromEngine(q->value(col.at(i)), fields.at(want.at(i)).kind);
        const qint64 id = ids && withIds ? conn->packRowId(q->value(0)) : 0;
        if (!fn(shown(v), id, vals))
            return shown(v);
        ++v;
    }
    // Pinned records past the engine's last row.
    for (; p < pins.size(); ++p) {
        v = pins[p].pos;
        for (int i = 0; i < want.size(); ++i)
            vals[i] = pins[p].row.v.at(want.at(i));
        if (!fn(shown(v), pins[p].row.id, vals))
            return shown(v);
    }
    return -1;
}

int DataSet::scan(const QList<int>& want, const ScanFn& fn, int from)
{
    for (int f : want)
        if (f < 0 || f >= fields.size())
            throw Error(QStringLiteral("字段序号超出范围"));
    // Row identities are not asked for, saving their conversion.
    return scanRows(want, [&](int row, qint64, const QVector<QVariant>& v) { return fn(row, v); }, from, false);
}

// ---- life -------------------------------------------------------------------

void DataSet::open()
{
    if (active())
        return;
    if (!conn || !conn->connected())
        throw EngineError(QStringLiteral("数据库没有连接"));
    // analyseSource runs at every open of a query set, so the table it names is found again each
    // time.
    if (!sqlText.isEmpty())
        analyseSource();
    if (table.isEmpty() && sqlText.isEmpty())
        throw EngineError(QStringLiteral("没有指定表名或查询语句"));
    // Everything learned about the old source is forgotten before the new one is read.
    fields.clear();
    fieldIdx.clear();
    keyFields.clear();
    hasRowId = false;
    lazyBlobs = false;
    // Blobs (pictures, files) are read only when looked at.
    auto wantLazyBlobs = [this] {
        // Lazy blobs need a row identity to fetch them by and bare column names for the flag
        // expressions.
        if (!hasRowId || std::none_of(fields.begin(), fields.end(), [](const ColumnInfo& f) { return isBlobKind(f.kind); }))
            return false;
        return std::all_of(fields.begin(), fields.end(),
                           [](const ColumnInfo& f) { return sql::isBareIdentifier(f.name, nullptr, 1000); });
    };
    if (!table.isEmpty()) {
        // A table gets a row identity when the dialect has one.
        hasRowId = !conn->dialect().rowId.isEmpty();
        // SQLite names the columns as created in the statement itself;
        // other engines are asked (PostgreSQL keeps the spelling aside).
        if (conn->kind() != EngineKind::SQLite) {
            fields = conn->columns(table);
            lazyBlobs = wantLazyBlobs();
            // Records are told apart by the table's key where it has one.
            for (const QString& k : conn->keyColumns(table)) {
                int at = -1;
                for (int i = 0; i < fields.size(); ++i)
                    if (fields.at(i).name.compare(k, Qt::CaseInsensitive) == 0 && !isBlobKind(fields.at(i).kind)
                        && sql::isBareIdentifier(fields.at(i).name, nullptr, 1000))
                        at = i;
                // One key column not found as a bare, non-blob field drops the whole key, and
                // records are then told apart by row identity.
                if (at < 0) {
                    keyFields.clear();
                    break;
                }
                keyFields << at;
            }
        }
    }
    resetRows();
    try {
        // The first block is read now, which also gives SQLite sets their fields.
        readAround(0);
    } catch (const EngineError&) {
        // A failing read of a table with row identity is tried once more as a view; errors of
        // anything else pass on, and a missing SQLite table is reported as such.
        if (!hasRowId)
            throw;
        if (conn->kind() == EngineKind::SQLite && !conn->hasTable(table))
            throw EngineError(QStringLiteral("对象名“%1”无效。").arg(table));
        // A view has no row identity: read it as it is, read-only.
        hasRowId = false;
        lazyBlobs = false;
        keyFields.clear();
        resetRows();
        readAround(0);
    }
    // On SQLite the fields are known only after that first read, so a table with blobs is read
    // once more with lazy blobs.
    if (!lazyBlobs && wantLazyBlobs()) {
        lazyBlobs = true;
        resetRows();
        readAround(0);
    }
    // Result names keep the spelling the table was created with.
    st = DataSetState::Browse;
    modifiedFlag = false;
    // The current record is the first one, or none for an empty set.
    cur = cachedEngineRow(0) ? 0 : -1;
    bofFlag = true;
    eofFlag = cur < 0;
    // An unknown count is taken in the background rather than now.
    if (engineCount < 0)
        startCount();
    emit stateChanged();
    emitControlsReset();
    emit afterOpen();
    if (cur >= 0)
        emit afterScroll();
}

void DataSet::close()
{
    if (!active())
        return;
    st = DataSetState::Inactive;
    fields.clear();
    fieldIdx.clear();
    // resetRows also forgets pins and the order, and abandons any background count.
    resetRows();
    cur = -1;
    pendingAt = -1;
    buffer.clear();
    modifiedFlag = false;
    bofFlag = eofFlag = true;
    emit stateChanged();
    emitControlsReset();
    emit afterClose();
}

void DataSet::reopenKeeping(const Row* keep)
{
    // The rows are read again from the start; the kept record, matched by identity, is looked for
    // at the old position first, then where the order puts it, then, for sets read by offset, by
    // scanning every row for its identity. Failing all, the cursor stays at the old position or
    // goes to the last row.
    const int prev = cur;
    const Row kept = keep ? *keep : Row();
    resetRows();
    if (st != DataSetState::Browse)
        setState(DataSetState::Browse);
    modifiedFlag = false;
    readAround(0);
    cur = cachedEngineRow(0) ? 0 : -1;
    // A record without row identity can not be looked for, and the first row stays current.
    if (keep && kept.id != 0 && cur >= 0) {
        const Row* r = prev >= 0 ? rowAt(prev) : nullptr;
        if (r && sameIdentity(*r, kept)) {
            cur = prev;
        } else {
            // Where the engine's order puts it; found by its identity otherwise.
            int at = positionOf(kept);
            if (at >= 0 && !((r = rowAt(at)) && sameIdentity(*r, kept)))
                at = -1;
            if (at < 0 && !ordered && !keyset) {
                const qint64 id = kept.id;
                at = scanRows({}, [id](int, qint64 rid, const QVector<QVariant>&) { return rid != id; }, 0, true);
            }
            if (at >= 0)
                cur = at;
            else if (prev > 0)
                cur = rowAt(prev) ? prev : std::max(0, baseCount() - 1);
        }
    }
    if (engineCount < 0)
        startCount();
    // bofFlag is true on the first record or none; eofFlag only for an empty set.
    bofFlag = cur <= 0;
    eofFlag = cur < 0;
    emitControlsReset();
    emit afterScroll();
}

void DataSet::requery()
{
    if (!active())
        return;
    // A pending edit or insert is written, or dropped when untouched, before reading; requery
    // lands on the first record, refresh on the record that was current.
    checkBrowseMode();
    reopenKeeping(nullptr);
}

void DataSet::refresh()
{
    if (!active())
        return;
    checkBrowseMode();
    // Without row identity there is nothing to find the record by, so refresh then lands on the
    // first record.
    const Row* r = cur >= 0 && hasRowId ? rowAt(cur) : nullptr;
    const Row keep = r ? *r : Row();
    reopenKeeping(r ? &keep : nullptr);
}

QVariantList DataSet::masterLinkValues() const
{
    QVariantList out;
    // Empty for query sets and sets without a master, so followMaster always reads those again.
    if (!master || !sqlText.isEmpty())
        return out;
    for (const QString& name : splitNames(masterFieldText)) {
        const int f = master->active() ? master->fieldIndex(name) : -1;
        out << (f >= 0 ? master->value(f) : QVariant());
    }
    return out;
}

void DataSet::followMaster()
{
    // A set writing its record (a rule of the write changed the master)
    // follows when it is done; rows read for the master's link values
    // need no reading again while those values stay.
    if (!active() || postDepth > 0)
        return;
    if (!followedLink.isEmpty() && masterLinkValues() == followedLink)
        return;
    // A pending detail record is written before the detail follows its master.
    if (st == DataSetState::Edit || st == DataSetState::Insert) {
        if (modifiedFlag)
            post();
        else
            cancel();
    }
    // Reading again puts the detail on its first record.
    reopenKeeping(nullptr);
}

// ---- fields -----------------------------------------------------------------

int DataSet::fieldIndex(const QString& name) const
{
    // The index by name is made when first asked for (many sets are only shown).
    if (fieldIdx.isEmpty() && !fields.isEmpty())
        for (int i = 0; i < fields.size(); ++i)
            fieldIdx.insert(fields.at(i).name.toLower(), i);
    // Names are matched trimmed and ignoring case; with two fields of the same name the later one
    // wins.
    return fieldIdx.value(name.trimmed().toLower(), -1);
}

int DataSet::field(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("没有找到字段“%1”").arg(name));
    return i;
}

QVariant DataSet::oldValue(int i) const
{
    // An insert has no old value; during an edit, the value the record was read with; otherwise
    // the current value.
    if (st == DataSetState::Insert)
        return {};
    if (st == DataSetState::Edit && i >= 0 && i < editRow.v.size())
        return editRow.v.at(i);
    return value(i);
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const ColumnInfo& f : fields)
        out << f.name;
    return out;
}

QVariant DataSet::value(int i) const
{
    auto* self = const_cast<DataSet*>(this);
    if (i < 0 || i >= fields.size())
        throw Error(QStringLiteral("字段序号超出范围"));
    // Which value: the pending record while inserting, the record just written while appending in
    // bulk, the edit buffer while editing, else the current row.
    if (st == DataSetState::Insert)
        return pending.v.at(i);
    if (bulk && bulkHasRow && st == DataSetState::Browse)
        return bulkRow.v.at(i);
    if (st == DataSetState::Edit) {
        // An unread blob in the edit buffer is fetched through the current row and kept in the
        // buffer.
        if (isLazy(buffer.at(i))) {
            const Row* r = self->rowAt(cur);
            self->buffer[i] = r ? self->blobValue(const_cast<Row&>(*r), i) : QVariant();
        }
        return buffer.at(i);
    }
    if (cur < 0)
        return {};
    const Row* r = self->rowAt(cur);
    if (!r)
        return {};
    // An unread blob of the current row is fetched now and kept in the row.
    if (isLazy(r->v.at(i)))
        return self->blobValue(const_cast<Row&>(*r), i);
    return r->v.at(i);
}

QVariant DataSet::valueAt(int row, int f)
{
    const Row* r = rowCells(row);
    if (!r || f < 0 || f >= fields.size())
        return {};
    // The current row under edit shows the buffer, not the stored row.
    if (row == cur && (st == DataSetState::Edit))
        return value(f);
    // A packed row gives one cell without decoding the rest; only an unread blob decodes the row,
    // so that blobValue can store into it.
    if (!r->packed.isEmpty()) {
        QVariant v = packedCell(*r, f);
        if (!isLazy(v))
            return v;
        decodeAll(*r);
    }
    if (f >= r->v.size())
        return {};
    if (isLazy(r->v.at(f)))
        return blobValue(const_cast<Row&>(*r), f);
    return r->v.at(f);
}

namespace {

// yyyy-MM-dd, as QDate::toString(Qt::ISODate) writes it, without a
// formatted print for every cell.
QString isoDate(QDate d)
{
    const int y = d.year();
    // Years outside 1 to 9999 do not fit four digits and go through Qt's own formatting.
    if (y < 1 || y > 9999)
        return d.toString(Qt::ISODate);
    const int m = d.month(), day = d.day();
    const char16_t t[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                            char16_t(u'0' + y % 10), u'-', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'-',
                            char16_t(u'0' + day / 10), char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(t), 10);
}

QString isoTime(QTime t)
{
    // Milliseconds are left out.
    if (!t.isValid())
        return {};
    const int h = t.hour(), m = t.minute(), s = t.second();
    const char16_t c[8] = {char16_t(u'0' + h / 10), char16_t(u'0' + h % 10), u':', char16_t(u'0' + m / 10),
                           char16_t(u'0' + m % 10), u':', char16_t(u'0' + s / 10), char16_t(u'0' + s % 10)};
    return QString(reinterpret_cast<const QChar*>(c), 8);
}

// The text QString::number(x, 'g', 15) gives, written from the shortest
// form of x when that has at most 15 digits (then no rounding is involved);
// false otherwise.
bool shortNumber(double x, char* out, int* len)
{
    if (x == 0) {
        out[0] = '0';
        *len = 1;
        return true;
    }
    // Infinities, NaN and subnormals are left to QString::number.
    if (!std::isfinite(x) || std::fabs(x) < std::numeric_limits<double>::min())
        return false;
    char b[40];
    // to_chars gives the shortest text that reads back as x: 0.1 gives "1e-01", 123.5 gives
    // "1.235e+02".
    const auto r = std::to_chars(b, b + sizeof b, x, std::chars_format::scientific);
    if (r.ec != std::errc())
        return false;
    const char* p = b;
    const bool neg = *p == '-';
    if (neg)
        ++p;
    char digits[20];
    int nd = 0;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (nd >= 16)
            return false;
        digits[nd++] = *p;
    }
    // More than 15 significant digits need rounding, which is left to QString::number: 0.1 + 0.2
    // has 17.
    if (p == r.ptr || nd > 15)
        return false;
    int exp = 0;
    // The exponent after 'e', its '+' skipped for from_chars.
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exp);
    // Trailing zeros of the digits are dropped, keeping at least one.
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    int o = 0;
    if (neg)
        out[o++] = '-';
    // The same choice as %g with 15 digits: exponent form below 1e-4 or from 1e15 on, with at
    // least two exponent digits, as in "1e+20".
    if (exp < -4 || exp >= 15) {
        out[o++] = digits[0];
        if (nd > 1) {
            out[o++] = '.';
            for (int i = 1; i < nd; ++i)
                out[o++] = digits[i];
        }
        out[o++] = 'e';
        out[o++] = exp < 0 ? '-' : '+';
        const int a = exp < 0 ? -exp : exp;
        if (a >= 100)
            out[o++] = char('0' + a / 100);
        out[o++] = char('0' + a / 10 % 10);
        out[o++] = char('0' + a % 10);
    } else if (exp < 0) {
        out[o++] = '0';
        out[o++] = '.';
        // Below 1: "0.", then -exp-1 zeros, then the digits; exp -3 with digits 15 gives 0.0015.
        for (int i = -1; i > exp; --i)
            out[o++] = '0';
        for (int i = 0; i < nd; ++i)
            out[o++] = digits[i];
    } else {
        // The integer part from the first exp+1 digits, padded with zeros, the rest after a point:
        // digits 1235 with exp 2 give 123.5, digits 12 with exp 3 give 1200.
        for (int i = 0; i <= exp; ++i)
            out[o++] = i < nd ? digits[i] : '0';
        if (nd > exp + 1) {
            out[o++] = '.';
            for (int i = exp + 1; i < nd; ++i)
                out[o++] = digits[i];
        }
    }
    *len = o;
    return true;
}

} // namespace

QString DataSet::displayText(const QVariant& v, FieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind) {
    case ftDate:
        // (a date-time taken as a date: its day as the engine holds it, no time zone asked)
        if (v.typeId() == QMetaType::QDate)
            return isoDate(v.toDate());
        if (v.typeId() == QMetaType::QDateTime)
            return isoDate(v.toDateTime().date());
        break;
    case ftDateTime:
        if (v.typeId() == QMetaType::QDate)
            return isoDate(v.toDate());
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            // A date-time at midnight shows as a bare date.
            if (dt.time() == QTime(0, 0))
                return isoDate(dt.date());
            return isoDate(dt.date()) + QLatin1Char(' ') + isoTime(dt.time());
        }
        break;
    case ftTime:
        if (v.typeId() == QMetaType::QTime)
            return isoTime(v.toTime());
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        if (v.typeId() == QMetaType::Double) {
            const double x = v.toDouble();
            char b[40];
            int n = 0;
            // Most values take the fast path; the rest get the same text from QString::number.
            if (shortNumber(x, b, &n))
                return QString::fromLatin1(b, n);
            return QString::number(x, 'g', 15);
        }
        break;
    case ftBoolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftBlob:
    case ftGraphic:
        // Blob fields show a placeholder, never their bytes.
        return QStringLiteral("(BLOB)");
    default:
        break;
    }
    // Other kinds: strings as they are, 64-bit integers in decimal, the rest by
    // QVariant::toString.
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    return v.toString();
}

QString DataSet::text(int i) const
{
    return displayText(value(i), fields.at(i).kind);
}

QVariant DataSet::convertText(const QString& text, FieldKind kind)
{
    // Text and unknown kinds take the text unchanged, blank included; other kinds take blank text
    // as NULL.
    if (isTextKind(kind) || kind == ftUnknown)
        return text;
    if (isBlobKind(kind))
        return text.isEmpty() ? QVariant() : QVariant(text.toUtf8());
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    // Numbers must parse whole; anything else throws an Error naming the text.
    if (isIntegerKind(kind)) {
        const qlonglong v = t.toLongLong(&ok);
        if (!ok)
            throw Error(QStringLiteral("“%1”不是有效的整数值").arg(text));
        return v;
    }
    if (isNumericKind(kind)) {
        const double v = t.toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("“%1”不是有效的浮点数值").arg(text));
        return v;
    }
    // Booleans accept true/false, 1/0, t/f and yes/no in any case, plus the two words for yes and
    // no written here.
    if (kind == ftBoolean) {
        const QString l = t.toLower();
        if (l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("t") || l == QLatin1String("yes") || t == QStringLiteral("是"))
            return true;
        if (l == QLatin1String("false") || l == QLatin1String("0") || l == QLatin1String("f") || l == QLatin1String("no") || t == QStringLiteral("否"))
            return false;
        throw Error(QStringLiteral("“%1”不是有效的布尔值").arg(text));
    }
    if (kind == ftTime) {
        for (const char* f : {"h:mm:ss", "h:mm", "hh:mm:ss.zzz"}) {
            const QTime tm = QTime::fromString(t, QLatin1String(f));
            if (tm.isValid())
                return tm;
        }
        throw Error(QStringLiteral("“%1”不是有效的时间").arg(text));
    }
    if (kind == ftDate || kind == ftDateTime) {
        // The separators '/' and '.' become '-', and a 'T' becomes a space, so ISO date-times
        // parse too; date-time formats are tried before date-only ones, and a bare date becomes
        // the start of its day for a date-time field.
        QString s = t;
        s.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
        s.replace(QLatin1Char('T'), QLatin1Char(' '));
        for (const char* f : {"yyyy-M-d h:m:s", "yyyy-M-d h:m"}) {
            const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
            if (dt.isValid())
                return kind == ftDate ? QVariant(dt.date()) : QVariant(dt);
        }
        for (const char* f : {"yyyy-M-d", "yyyyMMdd"}) {
            const QDate d = QDate::fromString(s, QLatin1String(f));
            if (d.isValid())
                return kind == ftDate ? QVariant(d) : QVariant(d.startOfDay());
        }
        throw Error(QStringLiteral("“%1”不是有效的日期").arg(text));
    }
    return text;
}

void DataSet::setValue(int i, const QVariant& v)
{
    if (st != DataSetState::Edit && st != DataSetState::Insert)
        throw Error(QStringLiteral("数据集不在编辑或插入状态"));
    if (i < 0 || i >= fields.size())
        throw Error(QStringLiteral("字段序号超出范围"));
    const FieldKind k = fields.at(i).kind;
    QVariant x;
    // A string for a non-text field is parsed; other values go through fromEngine; a NULL stays an
    // empty variant.
    if (v.typeId() == QMetaType::QString && !isTextKind(k))
        x = convertText(*static_cast<const QString*>(v.constData()), k);
    else if (v.isValid() && !v.isNull())
        x = Connection::fromEngine(v, k);
    // The size check comes before the value is stored, so a refused text leaves the record as it
    // was.
    checkSize(i, x);
    if (st == DataSetState::Insert)
        pending.v[i] = std::move(x);
    else
        buffer[i] = std::move(x);
    // changed marks the column for post; only marked columns are written.
    changed[i] = true;
    modifiedFlag = true;
    emit fieldChanged(i);
    emitControls(&DataSet::controlsRowChanged, cur);
}

// Text longer than its column is refused on every engine (SQLite would keep
// it, others refuse the whole record with a message of their own).
void DataSet::checkSize(int i, const QVariant& v) const
{
    const ColumnInfo& f = fields.at(i);
    // Only text values of text fields with a known size are checked.
    if (f.size <= 0 || !isTextKind(f.kind) || v.typeId() != QMetaType::QString)
        return;
    // Characters, not UTF-16 units: a pair of surrogates is one character.
    // A text no longer in units than the column fits without counting.
    const QString& s = *static_cast<const QString*>(v.constData());
    if (s.size() <= f.size)
        return;
    qsizetype n = s.size();
    // Each high-low surrogate pair counts once: a four-unit text holding one pair is three
    // characters and fits a column of three.
    for (qsizetype k = 1; k < s.size(); ++k)
        if (s.at(k).isLowSurrogate() && s.at(k - 1).isHighSurrogate())
            --n, ++k;
    if (n > f.size)
        throw Error(QStringLiteral("字段“%1”最多容纳%2个字符，输入的内容有%3个字符，不能写入。  ").arg(f.name).arg(f.size).arg(n));
}

void DataSet::setText(int i, const QString& t)
{
    if (i < 0 || i >= fields.size())
        throw Error(QStringLiteral("字段序号超出范围"));
    // The text is converted by the field's kind first, so setValue receives a typed value.
    setValue(i, convertText(t, fields.at(i).kind));
}

// ---- records ----------------------------------------------------------------

int DataSet::recordCount()
{
    if (!active())
        return 0;
    // May take a synchronous count when none is known.
    return baseCount() + (st == DataSetState::Insert ? 1 : 0);
}

bool DataSet::isEmpty()
{
    if (!active())
        return true;
    if (st == DataSetState::Insert)
        return false;
    // Reads the first row rather than counting.
    return rowAt(0) == nullptr;
}

qint64 DataSet::rowId() const
{
    // While appending in bulk the record last written stands for the current one.
    if (bulk && bulkHasRow && st == DataSetState::Browse)
        return bulkRow.id;
    if (cur < 0 || st == DataSetState::Insert || !hasRowId)
        return 0;
    const Row* r = const_cast<DataSet*>(this)->rowAt(cur);
    return r ? r->id : 0;
}

void DataSet::runHooks(const std::vector<Hook>& hooks)
{
    // Hooks run in the order they sit in the list; one that throws stops the rest and the action
    // that ran them.
    for (const Hook& h : hooks)
        h(*this);
}

void DataSet::setState(DataSetState s)
{
    // stateChanged is sent only on a real change.
    if (st == s)
        return;
    st = s;
    emit stateChanged();
}

void DataSet::emitControls(void (DataSet::*sig)(int), int row)
{
    // While controls are off the signal is dropped and noted; enableControls sends one reset
    // instead.
    if (controlsOff > 0) {
        controlsDirty = true;
        return;
    }
    emit(this->*sig)(row);
}

void DataSet::emitControlsReset()
{
    if (controlsOff > 0) {
        controlsDirty = true;
        return;
    }
    emit controlsReset();
}

void DataSet::enableControls()
{
    // controlsOff nests: only the last enable sends the reset and the current row.
    if (controlsOff > 0 && --controlsOff == 0) {
        controlsDirty = false;
        emit controlsReset();
        emit controlsCurrentChanged(cur);
    }
}

void DataSet::updateRecord()
{
    if (st != DataSetState::Edit && st != DataSetState::Insert)
        return;
    // The list is copied, so an editor that adds or removes editors while flushing does not upset
    // the loop.
    const auto flushes = editors;
    for (const auto& f : flushes)
        f();
}

void DataSet::checkBrowseMode()
{
    if (!active())
        throw Error(QStringLiteral("数据集没有打开"));
    // Editors flush first; a record with changes is written, one without is dropped.
    if (st == DataSetState::Edit || st == DataSetState::Insert) {
        updateRecord();
        if (modifiedFlag)
            post();
        else
            cancel();
    }
}

void DataSet::scrollTo(int index)
{
    const bool wasInsert = st == DataSetState::Insert;
    const int insertedAt = pendingAt;
    // Leaving an edit or insert may write it, which can throw before the move.
    checkBrowseMode();
    // An untouched new record was dropped: positions after it moved up.
    if (wasInsert && st == DataSetState::Browse && insertedAt >= 0 && index > insertedAt && !lastInsertPosted)
        --index;
    // The count is asked of the engine only when the record is not there.
    int n = knownCount();
    // With no known count, a row present at index avoids counting: n becomes INT_MAX and only the
    // lower clamp matters.
    if (n < 0)
        n = index >= 0 && rowAt(index) ? INT_MAX : baseCount();
    if (n == 0) {
        cur = -1;
        return;
    }
    index = std::clamp(index, 0, n - 1);
    if (index == cur)
        return;
    // Before-scroll hooks run only when the position really changes.
    runHooks(beforeScrollHooks);
    cur = index;
    emitControls(&DataSet::controlsCurrentChanged, cur);
    emit afterScroll();
}

void DataSet::first()
{
    scrollTo(0);
    // scrollTo leaves the flags alone; each move sets them afterwards.
    bofFlag = true;
    eofFlag = cur < 0;
}

void DataSet::last()
{
    checkBrowseMode();
    // Needs the count, so it may count synchronously.
    scrollTo(baseCount() - 1);
    eofFlag = true;
    bofFlag = cur < 0;
}

void DataSet::next()
{
    checkBrowseMode();
    // Moving past the last row only sets eofFlag.
    if (cur >= 0 && rowAt(cur + 1)) {
        scrollTo(cur + 1);
        bofFlag = eofFlag = false;
    } else {
        eofFlag = true;
    }
}

void DataSet::prior()
{
    checkBrowseMode();
    if (cur > 0) {
        scrollTo(cur - 1);
        bofFlag = eofFlag = false;
    } else {
        bofFlag = true;
    }
}

void DataSet::moveBy(int n)
{
    checkBrowseMode();
    const int target = cur + n;
    // The count is asked for only when the target row is not there.
    const int total = target >= 0 && rowAt(target) ? INT_MAX : baseCount();
    if (target < 0) {
        scrollTo(0);
        bofFlag = true;
    } else if (target >= total) {
        // A target past the end goes to the last record.
        scrollTo(total - 1);
        eofFlag = true;
    } else {
        scrollTo(target);
        bofFlag = eofFlag = false;
    }
}

void DataSet::setRecNo(int n)
{
    // Record numbers count from 1.
    scrollTo(n - 1);
    bofFlag = eofFlag = false;
}

void DataSet::startInsert(int at)
{
    checkBrowseMode();
    if (!canModify())
        throw Error(QStringLiteral("数据集为只读，不能修改"));
    runHooks(beforeInsertHooks);
    runHooks(beforeScrollHooks);
    // Bulk appends go at the current position; -1 means after the last record; a position past the
    // rows loaded is clamped to the count.
    if (bulk)
        at = std::max(cur, 0);
    else if (at < 0)
        at = baseCount();
    else if (at > 0 && !rowAt(at - 1))
        at = std::min(at, baseCount());
    // previousCur is where cancel goes back to.
    previousCur = cur;
    if (bulk && pending.v.size() == fields.size() && changed.size() == fields.size()) {
        // Many records in a row: the storage of the record before is used again.
        QVector<QVariant> keep;
        keep.swap(pending.v);
        pending = Row();
        pending.v.swap(keep);
        pending.v.fill(QVariant());
        changed.fill(false);
    } else {
        pending = Row();
        pending.v = QVector<QVariant>(fields.size());
        changed = QVector<bool>(fields.size(), false);
    }
    pendingAt = at;
    cur = at;
    lastInsertPosted = false;
    setState(DataSetState::Insert);
    // A new detail record takes its master's link values.
    if (master && sqlText.isEmpty() && master->active()) {
        const QStringList detail = splitNames(indexFieldText);
        const QStringList mf = splitNames(masterFieldText);
        for (int i = 0; i < detail.size() && i < mf.size(); ++i) {
            const int d = fieldIndex(detail.at(i));
            const int m = master->fieldIndex(mf.at(i));
            if (d >= 0 && m >= 0) {
                // The link fields count as changed, so post writes them.
                pending.v[d] = Connection::fromEngine(master->value(m), fields.at(d).kind);
                changed[d] = true;
            }
        }
    }
    runHooks(newRecordHooks);
    // Values set by the new-record hooks alone do not make the record modified, so leaving it
    // untouched drops it.
    modifiedFlag = false;
    // In bulk no control is told of the row; endBulkAppend reads the set again instead.
    if (bulk) {
        emit afterInsert();
        return;
    }
    emitControls(&DataSet::controlsRowInserted, at);
    emitControls(&DataSet::controlsCurrentChanged, cur);
    emit afterInsert();
    emit afterScroll();
}

void DataSet::beginBulkAppend()
{
    if (!active())
        throw Error(QStringLiteral("数据集没有打开"));
    checkBrowseMode();
    // While bulk is on, each post of an insert writes through postBulk and the view is not
    // updated.
    bulk = true;
    bulkHasRow = false;
    emitControlsReset();
}

void DataSet::endBulkAppend()
{
    if (!bulk)
        return;
    if (st == DataSetState::Insert)
        cancel();
    bulk = false;
    bulkHasRow = false;
    bulkQuery.reset();
    bulkColumns.clear();
    bulkBinds.clear();
    if (!active())
        return;
    // Rows written in bulk were never added to the view, so the set is read again and goes to its
    // last record.
    reopenKeeping(0);
    last();
}

// A new record written in bulk: one prepared statement for as long as the
// same columns are written.
qint64 DataSet::postBulk()
{
    const bool pg = conn->kind() == EngineKind::PostgreSQL;
    // The statement is prepared again whenever the set of changed columns differs from the one
    // last prepared.
    if (!bulkQuery || changed != bulkColumns) {
        QStringList cols, marks;
        for (int i = 0; i < fields.size(); ++i) {
            if (!changed.at(i))
                continue;
            cols << fields.at(i).name;
            marks << QStringLiteral("?");
        }
        QString text = QStringLiteral("INSERT INTO ") + table;
        if (cols.isEmpty())
            text += QStringLiteral(" DEFAULT VALUES");
        else
            text += QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                    + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        if (pg)
            text += QStringLiteral(" RETURNING ctid");
        bulkQuery.reset();
        bulkQuery = std::make_unique<QSqlQuery>(conn->prepare(text));
        bulkColumns = changed;
    }
    bulkBinds.clear();
    for (int i = 0; i < fields.size(); ++i)
        if (changed.at(i))
            bulkBinds << conn->toEngine(pending.v.at(i), fields.at(i).kind);
    const qint64 rowId = conn->runPrepared(*bulkQuery, bulkBinds);
    // SQLite's identity comes back from runPrepared, PostgreSQL's from RETURNING ctid, other
    // engines' from lastInsertId.
    if (conn->kind() == EngineKind::SQLite)
        return rowId;
    const qint64 id = pg ? (bulkQuery->next() ? conn->packRowId(bulkQuery->value(0)) : 0)
                         : bulkQuery->lastInsertId().toLongLong();
    // finish ends the fetch of the result before the statement runs again.
    bulkQuery->finish();
    return id;
}

void DataSet::append()
{
    startInsert(-1);
}

void DataSet::insert()
{
    startInsert(cur < 0 ? 0 : cur);
}

void DataSet::edit()
{
    if (!active())
        throw Error(QStringLiteral("数据集没有打开"));
    if (st == DataSetState::Edit || st == DataSetState::Insert)
        return;
    // Editing an empty set starts an insert instead.
    if (isEmpty()) {
        insert();
        return;
    }
    if (!canModify())
        throw Error(QStringLiteral("数据集为只读，不能修改"));
    runHooks(beforeEditHooks);
    const Row* r = rowAt(cur);
    // editRow is the record as read, which post checks the stored record against before writing;
    // buffer holds what is typed.
    editRow = r ? *r : Row{0, QVector<QVariant>(fields.size())};
    buffer = editRow.v;
    changed = QVector<bool>(fields.size(), false);
    modifiedFlag = false;
    setState(DataSetState::Edit);
    emit afterEdit();
}

namespace {
// Thrown inside the write's transaction when the record is not as it was read.
struct NotAsRead {};
} // namespace

// The record was changed or deleted by somebody else since it was read. A
// changed record is read again and keeps what the user typed; a deleted one
// leaves the view, and an edit of it becomes a new record with the same
// values, ready to be written again.
void DataSet::recordChanged(bool found, const Row& fresh, bool deleting)
{
    // Always throws RecordChanged. A record still there takes its fresh values in the view; an
    // edit keeps the typed fields, takes the rest fresh and stays modified, so posting again
    // writes over the new values.
    if (found) {
        replaceRow(cur, fresh);
        if (!deleting) {
            editRow = fresh;
            for (int i = 0; i < fields.size(); ++i)
                if (!changed.at(i))
                    buffer[i] = fresh.v.at(i);
            modifiedFlag = true;
        }
        emitControls(&DataSet::controlsRowChanged, cur);
        emitControlsReset();
        emitControls(&DataSet::controlsCurrentChanged, cur);
        throw RecordChanged(changedText());
    }
    // A record gone leaves the view; an edit of it becomes an insert at the same position, every
    // non-NULL value marked as changed and unread blobs dropped.
    const int at = cur;
    dropRow(at);
    emitControls(&DataSet::controlsRowRemoved, at);
    if (!deleting && st == DataSetState::Edit) {
        pending = Row();
        pending.v = buffer;
        changed = QVector<bool>(fields.size(), false);
        for (int i = 0; i < fields.size(); ++i) {
            if (isLazy(pending.v.at(i)))
                pending.v[i] = QVariant();
            changed[i] = pending.v.at(i).isValid() && !pending.v.at(i).isNull();
        }
        buffer.clear();
        previousCur = at;
        pendingAt = at;
        cur = at;
        lastInsertPosted = false;
        modifiedFlag = true;
        setState(DataSetState::Insert);
        emitControls(&DataSet::controlsRowInserted, at);
    } else {
        // A delete of a record already gone moves to the nearest record left.
        const int n = baseCount();
        cur = n == 0 ? -1 : std::min(at, n - 1);
        eofFlag = cur < 0;
    }
    emitControls(&DataSet::controlsCurrentChanged, cur);
    emit afterScroll();
    throw RecordChanged(changedText());
}

// A write that met a lost connection. The record stays as it is, in edit or
// insert state with everything typed, and the text tells the user what
// became of the write; the engine's own text follows for the technician.
[[noreturn]] static void lostWhilePosting(const ConnectionLost& e)
{
    // The engine's text is everything after the first line of the caught text.
    const QString engine = e.text().section(QLatin1Char('\n'), 1);
    QString text;
    // Unknown means the write may or may not have landed; otherwise it did not.
    if (e.work() == ConnectionLost::Work::Unknown)
        text = e.restored()
                   ? QStringLiteral("与数据库服务器的连接在写入时中断，现已恢复。不能确定记录是否已经写入：输入的内容都还在，"
                                    "请先查看数据库中是否已有这条记录，没有再按“写入”。")
                   : QStringLiteral("无法连接数据库服务器，不能确定记录是否已经写入。输入的内容都还在，服务器恢复后请查看再决定是否按“写入”。");
    else
        text = e.restored() ? QStringLiteral("与数据库服务器的连接曾中断，现已恢复。记录还没有写入，输入的内容都还在，请再按“写入”。")
                            : QStringLiteral("无法连接数据库服务器，记录还没有写入。输入的内容都还在，服务器恢复后请再按“写入”。");
    // The new exception keeps whether the connection came back and what became of the write.
    throw ConnectionLost(text + QLatin1Char('\n') + engine, e.restored(), e.work());
}

void DataSet::post()
{
    // Nothing to write outside Edit and Insert. Editors flush and before-post hooks run before any
    // statement is built, so their values are written.
    if (st != DataSetState::Edit && st != DataSetState::Insert)
        return;
    updateRecord();
    runHooks(beforePostHooks);
    // While the record and its rules are written, the set does not follow
    // its master (a rule may write the master).
    struct Writing {
        // The guard lowers postDepth on every way out, a throw included; end() lowers it early,
        // before the state goes back to Browse.
        int& depth;
        bool on = true;
        explicit Writing(int& d) : depth(d) { ++depth; }
        void end() { if (on) { --depth; on = false; } }
        ~Writing() { end(); }
    } writing(postDepth);
    const bool inserting = st == DataSetState::Insert;
    // A bulk insert: no view position is pinned and no identity is read back beyond the one
    // postBulk returns.
    if (inserting && bulk) {
        qint64 id = 0;
        auto write = [&] {
            runHooks(lockedInsertHooks);
            if (writtenHooks.empty()) {
                id = postBulk();
                return;
            }
            // The rules run after the INSERT, as for a single record; when
            // one refuses, the record goes and what the rules wrote with it,
            // while the records written before it in the transaction stay.
            conn->exec(QStringLiteral("SAVEPOINT bulk_record"));
            try {
                id = postBulk();
                runHooks(writtenHooks);
            } catch (...) {
                try {
                    conn->exec(QStringLiteral("ROLLBACK TO SAVEPOINT bulk_record"));
                    conn->exec(QStringLiteral("RELEASE SAVEPOINT bulk_record"));
                } catch (const Error&) {
                }
                // The error of the failing record passes on after its savepoint is rolled back; an
                // error of the rollback itself is swallowed.
                throw;
            }
            conn->exec(QStringLiteral("RELEASE SAVEPOINT bulk_record"));
        };
        // The write lock is taken only when hooks run inside the write.
        if (lockedInsertHooks.empty() && writtenHooks.empty())
            write();
        else
            conn->withWriteLock(table, write);
        bulkRow.id = id;
        bulkRow.v.swap(pending.v);   // pending keeps the storage of the record before
        bulkHasRow = true;
        pendingAt = -1;
        lastInsertPosted = true;
        // The current position stays where it was before the insert.
        if (previousCur >= 0)
            cur = previousCur;
        modifiedFlag = false;
        setState(DataSetState::Browse);
        emit afterPost();
        return;
    }
    QStringList cols, marks;
    QVariantList binds;
    // Only changed columns holding a loaded value are written; an unread blob is left as stored.
    auto collect = [&] {
        const QVector<QVariant>& vals = inserting ? pending.v : buffer;
        cols.clear();
        marks.clear();
        binds.clear();
        for (int i = 0; i < fields.size(); ++i) {
            if (!changed.at(i) || isLazy(vals.at(i)))
                continue;
            cols << fields.at(i).name;
            marks << QStringLiteral("?");
            binds << conn->toEngine(vals.at(i), fields.at(i).kind);
        }
    };
    const bool pg = conn->kind() == EngineKind::PostgreSQL;
    if (inserting) {
        Row r;
        auto write = [&] {
            runHooks(lockedInsertHooks);
            collect();
            QString text = QStringLiteral("INSERT INTO ") + table;
            if (cols.isEmpty())
                text += QStringLiteral(" DEFAULT VALUES");
            else
                text += QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
                        + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            if (pg)
                text += QStringLiteral(" RETURNING ctid");
            // On PostgreSQL RETURNING gives the new ctid; elsewhere lastInsertId gives the
            // identity.
            QSqlQuery q = conn->select(text, binds);
            r.id = pg ? (q.next() ? conn->packRowId(q.value(0)) : 0) : q.lastInsertId().toLongLong();
            runHooks(writtenHooks);
        };
        try {
            if (lockedInsertHooks.empty() && writtenHooks.empty())
                write();
            else
                conn->withWriteLock(table, write);
        } catch (const ConnectionLost& e) {
            lostWhilePosting(e);
        }
        // Reading the record back gives the values the engine stored, defaults included; failing
        // that, the typed ones.
        if (!readById(r.id, &r, false))
            r.v = pending.v;
        // The new record is pinned where it was typed, pins at or after it moving on one.
        const int at = std::max(pendingAt, 0);
        for (Pin& p : pins)
            if (p.pos >= at)
                ++p.pos;
        auto it = std::lower_bound(pins.begin(), pins.end(), at, [](const Pin& p, int v) { return p.pos < v; });
        pins.insert(it, Pin{at, r});
        if (engineCount < 0)
            startCount();   // a count on its way may not have seen the record
        cur = at;
        pendingAt = -1;
        lastInsertPosted = true;
    } else if (collect(), !cols.isEmpty()) {
        // The record is written where it has the identity it was read with
        // and still holds the values it was read with.
        const Row orig = editRow;
        Row fresh;
        bool found = false;
        qint64 newId = orig.id;
        auto write = [&] {
            // Inside the lock the stored record is read and compared with editRow; no record, or
            // any difference, aborts with NotAsRead.
            found = readRecord(orig, &fresh, true);
            if (!found || !sameRecord(fresh, orig))
                throw NotAsRead{};
            QStringList sets;
            for (const QString& c : cols)
                sets << c + QStringLiteral("=?");
            // identWhere appends its values after those of SET, matching the order of the
            // placeholders.
            QString text = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                           + QStringLiteral(" WHERE ") + identWhere(orig, &binds);
            if (pg)
                text += QStringLiteral(" RETURNING ctid");
            QSqlQuery q = conn->select(text, binds);
            // PostgreSQL gives the row a new ctid, kept as the record's identity from now on; no
            // row updated on any engine means the record was not as read.
            if (pg) {
                if (!q.next())
                    throw NotAsRead{};
                newId = conn->packRowId(q.value(0));
            } else if (q.numRowsAffected() == 0) {
                throw NotAsRead{};
            }
            runHooks(writtenHooks);
        };
        bool landed = false;
        try {
            conn->withWriteLock(table, write);
        } catch (const NotAsRead&) {
            // A record not found by identity may have moved on PostgreSQL; findMoved looks for it
            // by value.
            if (!found)
                found = findMoved(orig, &fresh);
            recordChanged(found, fresh, false);
        } catch (const ConnectionLost& e) {
            // Only a connection lost and restored with the outcome unknown is looked into;
            // anything else is reported at once.
            if (!e.restored() || e.work() != ConnectionLost::Work::Unknown)
                lostWhilePosting(e);
            // Where the record stands tells whether the write landed: still
            // as read, it did not; found again with what was typed, it did.
            Row typed{0, buffer};
            // Still as read at its old identity, the write is reported as not done; not found
            // again by value, or found with values other than the typed ones, it stays unknown;
            // equal to the typed values, its new identity is taken.
            if ((readById(orig.id, &fresh, false) && sameRecord(fresh, orig)) || !findMoved(orig, &fresh)
                || (typed.id = fresh.id, !sameRecord(fresh, typed)))
                lostWhilePosting(ConnectionLost(e.text(), true, sameRecord(fresh, orig) ? ConnectionLost::Work::NotDone
                                                                                        : ConnectionLost::Work::Unknown));
            newId = fresh.id;
            landed = true;
        }
        if (landed)
            emit conn->notice(QStringLiteral("与数据库服务器的连接在写入时中断，现已恢复；记录已经写入，已重新读取。"));
        Row r{newId, {}, {}};
        // The record as stored after the write; failing that, the typed values under its identity.
        if (!readById(newId, &r, false)) {
            r.v = buffer;
        }
        // A record whose place in the order has not changed stays a row of
        // the engine's; one that moved is held where the user saw it.
        const Pin* pin = nullptr;
        // A pinned record stays pinned; an engine row stays one only when its place in the order
        // is unchanged.
        viewToEngine(cur, &pin);
        if (!pin && samePlace(orig, r))
            replaceRow(cur, r);
        else
            pinRow(cur, r);
    }
    // An edit with no column changed reaches here without writing anything.
    buffer.clear();
    modifiedFlag = false;
    writing.end();
    setState(DataSetState::Browse);
    if (pins.size() > size_t(kMaxPins)) {
        // Every read leaves the held records out: after many writes the set
        // is read again, keeping the current record.
        const Row* r = rowAt(cur);
        const Row keep = r ? *r : Row();
        reopenKeeping(r ? &keep : nullptr);
    }
    emitControls(&DataSet::controlsRowChanged, cur);
    emit afterPost();
}

void DataSet::cancel()
{
    if (st == DataSetState::Insert) {
        const int at = pendingAt;
        pendingAt = -1;
        pending = Row();
        modifiedFlag = false;
        setState(DataSetState::Browse);
        // In bulk no control saw the pending row, so none is told.
        if (bulk) {
            cur = previousCur;
            emit afterCancel();
            return;
        }
        // Cancel returns to the record current before the insert, or the nearest one left.
        const int want = previousCur < 0 ? 0 : previousCur;
        if (rowAt(want)) {
            cur = want;
        } else {
            const int n = baseCount();
            cur = n == 0 ? -1 : std::clamp(want, 0, n - 1);
        }
        emitControls(&DataSet::controlsRowRemoved, at);
        emitControls(&DataSet::controlsCurrentChanged, cur);
        emit afterCancel();
        emit afterScroll();
    } else if (st == DataSetState::Edit) {
        buffer.clear();
        modifiedFlag = false;
        setState(DataSetState::Browse);
        emitControls(&DataSet::controlsRowChanged, cur);
        emit afterCancel();
    }
}

void DataSet::deleteRecord()
{
    if (!active())
        throw Error(QStringLiteral("数据集没有打开"));
    if (st == DataSetState::Insert) {
        cancel();
        return;
    }
    // A pending edit is dropped, not written, before deleting.
    if (st == DataSetState::Edit)
        cancel();
    if (isEmpty())
        throw Error(QStringLiteral("数据集为空，不能删除记录"));
    if (!canModify())
        throw Error(QStringLiteral("数据集为只读，不能修改"));
    runHooks(beforeDeleteHooks);
    const Row* shown = rowAt(cur);
    if (!shown)
        throw Error(QStringLiteral("数据集为空，不能删除记录"));
    const Row orig = *shown;
    Row fresh;
    bool found = false;
    // The same check as an edit: the stored record must still hold what was read, or recordChanged
    // throws.
    try {
        conn->withWriteLock(table, [&] {
            found = readRecord(orig, &fresh, true);
            if (!found || !sameRecord(fresh, orig))
                throw NotAsRead{};
            QVariantList binds;
            const QString where = identWhere(orig, &binds);
            conn->exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + where, binds);
        });
    } catch (const NotAsRead&) {
        // recordChanged always throws, so the lines after run only for a completed delete.
        recordChanged(found, fresh, true);
    }
    const int at = cur;
    dropRow(at);
    // The current position stays, pulled back to the last record when it fell off the end.
    const int n = knownCount();
    if (n >= 0 && cur >= n)
        cur = n - 1;
    else if (n < 0 && !rowAt(cur))
        cur = baseCount() - 1;
    eofFlag = cur < 0;
    emitControls(&DataSet::controlsRowRemoved, at);
    emitControls(&DataSet::controlsCurrentChanged, cur);
    emit afterDelete();
    emit afterScroll();
}

namespace {

bool matches(const QVariant& have, const QVariant& want, FieldKind kind, const LocateOptions& o)
{
    // A NULL wanted value matches only a NULL.
    if (!want.isValid() || want.isNull())
        return have.isNull();
    if (have.isNull() || isBlobKind(kind))
        return false;
    // Numbers compare by value unless a prefix is wanted: 5 finds 5.0.
    if (isNumericKind(kind) && !o.partialKey) {
        bool ok = false;
        const double w = want.toDouble(&ok);
        if (ok)
            return have.toDouble() == w;
    }
    // Dates compare by their shown text; a wanted date given as text is parsed first, so other
    // separators still match.
    if (isDateKind(kind) && want.typeId() != QMetaType::QString)
        return DataSet::displayText(have, kind) == DataSet::displayText(want, kind);
    if (kind == ftBoolean && want.typeId() == QMetaType::Bool)
        return have.toBool() == want.toBool();
    QString a = DataSet::displayText(have, kind);
    QString b = want.toString();
    if (isDateKind(kind)) {
        try {
            b = DataSet::displayText(DataSet::convertText(b, kind), kind);
        } catch (const Error&) {
        }
    }
    const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Text compares whole, or as a prefix with partialKey, with case as asked.
    return o.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
}

} // namespace

bool DataSet::locate(const QString& names, const QVariantList& values, LocateOptions opts)
{
    checkBrowseMode();
    QList<int> idx;
    for (const QString& n : splitNames(names))
        idx << field(n);
    // scan stops where the callback returns false, that is at the first row whose values all
    // match; a missing wanted value counts as NULL.
    const int found = scan(idx, [&](int, const QVector<QVariant>& v) {
        for (int k = 0; k < idx.size(); ++k)
            if (!matches(v.at(k), values.value(k), fields.at(idx.at(k)).kind, opts))
                return true;
        return false;
    });
    if (found < 0)
        return false;
    scrollTo(found);
    bofFlag = eofFlag = false;
    return true;
}

void DataSet::saveToFile(int f, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("不能写入文件“%1”").arg(path));
    const QVariant v = value(f);
    // Bytes are written as they are; any other value as UTF-8 text.
    file.write(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
}

void DataSet::loadFromFile(int f, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("不能打开文件“%1”").arg(path));
    const QByteArray bytes = file.readAll();
    // Text fields take the file as UTF-8; others get its bytes.
    if (isTextKind(fields.at(f).kind))
        setValue(f, QString::fromUtf8(bytes));
    else
        setValue(f, bytes);
}

} // namespace tess
