/*
 * Presents a DataSet as a flat table model whose row count grows as records are read. The `rows`
 * field holds how many rows the views see, and it is kept in step with the set's loaded or known
 * count through the set's signals and through `fetchMore`. Cell values are read from the set on
 * demand in `data`, and `setData` moves the set to the edited row, puts it in edit state and
 * writes the field. `marked` remembers which header last showed the record marker, so
 * `repaintMarker` can refresh both the old row and the new one. The `syncing` flag stops a
 * current-row change made by the model from echoing back between the set and the selection model
 * given to `follow`.
 */
#include "common/datasetmodel.h"

#include "common/prompts.h"

namespace tess {

DataSetModel::DataSetModel(DataSet* d, QObject* parent) : QAbstractTableModel(parent), ds(d)
{
    connect(ds, &DataSet::controlsReset, this, &DataSetModel::reset);
    connect(ds, &DataSet::controlsRowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        // The set may have loaded more than this one row meanwhile, so `rows` becomes at least the
        // loaded count; for example, `rows` 10 with 12 loaded gives 12.
        rows = std::max(rows + 1, ds->loadedCount());
        endInsertRows();
    });
    connect(ds, &DataSet::controlsRowRemoved, this, [this](int row) {
        // A row outside the model's range means the views and the set disagree, so the whole model
        // is rebuilt instead of removing one row.
        if (row < 0 || row >= rows) {
            reset();
            return;
        }
        beginRemoveRows({}, row, row);
        rows = rows - 1;
        endRemoveRows();
    });
    connect(ds, &DataSet::controlsRowChanged, this, [this](int row) {
        if (row >= 0 && row < rows)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // The row header marks the current record ("▶") and a new one ("*").
    connect(ds, &DataSet::stateChanged, this, &DataSetModel::repaintMarker);
    connect(ds, &DataSet::controlsRowChanged, this, &DataSetModel::repaintMarker);
    connect(ds, &DataSet::controlsCurrentChanged, this, [this](int row) {
        repaintMarker();
        // `syncing` is set while the grid itself is moving the record, so the record change it
        // caused does not push the grid back.
        if (!sel || syncing || row < 0 || row >= rows)
            return;
        syncing = true;
        // The user's column is kept, or column 0 when there is no current index; `NoUpdate` moves
        // the current cell without touching the selection.
        const int col = sel->currentIndex().isValid() ? sel->currentIndex().column() : 0;
        sel->setCurrentIndex(index(row, std::max(0, col)), QItemSelectionModel::NoUpdate);
        syncing = false;
    });
    // The count arrives after the first page: the rows grow to it.
    connect(ds, &DataSet::recordCountKnown, this, [this](int n) {
        // For example, with `rows` at 200 and `n` at 1500, rows 200 to 1499 are inserted; a
        // smaller `n` removes the tail instead.
        if (n > rows) {
            beginInsertRows({}, rows, n - 1);
            rows = n;
            endInsertRows();
        } else if (n < rows) {
            beginRemoveRows({}, n, rows - 1);
            rows = n;
            endRemoveRows();
        }
    });
    reset();
}

// Until the count is known the grid shows the rows read so far and asks for
// more as it scrolls down.
bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    // A negative known count means the set has not yet reported its total.
    return !parent.isValid() && ds->active() && ds->knownCount() < 0;
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent) || ds->fieldCount() == 0)
        return;
    try {
        // Reading the last cell of the next page makes the set load up to `kFetch` more records;
        // with `rows` at 200, row 399 is read. Errors are ignored because the count is taken again
        // below.
        ds->valueAt(rows + kFetch - 1, 0);
    } catch (const Error&) {
    }
    const int n = ds->knownCount() >= 0 ? ds->knownCount() : ds->loadedCount();
    if (n > rows) {
        beginInsertRows({}, rows, n - 1);
        rows = n;
        endInsertRows();
    }
}

void DataSetModel::reset()
{
    beginResetModel();
    rows = ds->active() ? ds->loadedCount() : 0;
    endResetModel();
    // `recNo` is 1-based and rows are 0-based; -1 means no row shows the marker.
    marked = ds->active() ? ds->recNo() - 1 : -1;
    if (sel && ds->recNo() > 0 && ds->recNo() <= rows) {
        syncing = true;
        sel->setCurrentIndex(index(ds->recNo() - 1, 0), QItemSelectionModel::NoUpdate);
        syncing = false;
    }
}

void DataSetModel::repaintMarker()
{
    const int now = ds->active() ? ds->recNo() - 1 : -1;
    // Both the row that lost the marker and the row that gained it are repainted, skipping any
    // that are out of range.
    for (int r : {marked, now})
        if (r >= 0 && r < rows)
            emit headerDataChanged(Qt::Vertical, r, r);
    marked = now;
}

void DataSetModel::setCaptions(const QStringList& c)
{
    captions = c;
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString DataSetModel::caption(int column) const
{
    // An empty caption falls back to the field name, and a column past the fields gets an empty
    // title.
    if (column < captions.size() && !captions.at(column).isEmpty())
        return captions.at(column);
    return column < ds->fieldCount() ? ds->fieldName(column) : QString();
}

void DataSetModel::setReadOnly(bool on)
{
    ro = on;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !ds->active() ? 0 : ds->fieldCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows)
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    QVariant v;
    try {
        v = ds->valueAt(index.row(), index.column());
    } catch (const Error&) {
        return {};
    }
    if (role == Qt::EditRole)
        return v;
    if (formatter)
        return formatter(index.column(), v);
    return DataSet::displayText(v, ds->fieldKind(index.column()));
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || ro)
        return false;
    try {
        // Row 0 is record 1; the set is moved only when it is on another record.
        if (ds->recNo() != index.row() + 1)
            ds->setRecNo(index.row() + 1);
        if (ds->state() == DataSetState::Browse)
            ds->edit();
        // Strings are written with `setText` and other values with `setValue`.
        if (value.typeId() == QMetaType::QString)
            ds->setText(index.column(), value.toString());
        else
            ds->setValue(index.column(), value);
    } catch (const Error& e) {
        // The error is shown and false is returned, so the view does not take the edit.
        message(nullptr, e.text(), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
        return false;
    }
    return true;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return caption(section);
    // While inserting, the current row shows "*" in place of the record marker.
    if (ds->state() == DataSetState::Insert && section == ds->recNo() - 1)
        return QStringLiteral("*");
    return section + 1 == ds->recNo() ? QStringLiteral("▶") : QString();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Blob fields are never editable in the grid.
    if (!ro && ds->canModify() && !isBlobKind(ds->fieldKind(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

void DataSetModel::follow(QItemSelectionModel* selection)
{
    sel = selection;
    connect(sel, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now, const QModelIndex& before) {
        // Changes made by the model itself and moves within the same row are ignored; only a move
        // to another row moves the record.
        if (syncing || !now.isValid() || (before.isValid() && before.row() == now.row()))
            return;
        if (now.row() + 1 == ds->recNo())
            return;
        try {
            ds->setRecNo(now.row() + 1);
        } catch (const Error& e) {
            message(nullptr, e.text(), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
        }
        // The set may not have moved (a refused post): show where it is.
        if (ds->recNo() != now.row() + 1 && ds->recNo() > 0) {
            syncing = true;
            // `syncing` keeps this correction from being handled as a user move.
            sel->setCurrentIndex(index(ds->recNo() - 1, now.column()), QItemSelectionModel::NoUpdate);
            syncing = false;
        }
    });
}

} // namespace tess
