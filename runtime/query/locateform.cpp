/*
 * The locate dialog and the lookup it feeds. The form offers four rows, each a field box with a
 * value box whose list follows the chosen field. On OK it keeps only the rows with both a field
 * and a value. run shows the form modally and, when accepted, hands its keys to locateKeys, which
 * moves the data set to the first record matching all of them or warns.
 */
#include "runtime/query/locateform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/dataset.h"
#include "common/prompts.h"
#include "common/modal.h"
#include "runtime/query/dialogkit.h"

namespace tess::query {

TLocateForm::TLocateForm(const QuerySource& source, QWidget* parent) : QDialog(parent), src(source)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("定位查找（修改记录用）"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("可查找一个或同时查找多个（最多四个）字段"), this));
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("选择查找字段"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("选择或输入查找数据"), this), 0, 1);
    for (int r = 0; r < 4; ++r) {
        fieldBoxes[r] = newFieldBox(this, src.fields);
        valueBoxes[r] = newValueBox(this);
        g->addWidget(fieldBoxes[r], r + 1, 0);
        g->addWidget(valueBoxes[r], r + 1, 1);
        // r is captured by value, so each field box refills only the value box in its own row.
        connect(fieldBoxes[r], &QComboBox::currentIndexChanged, this, [this, r] { fieldPicked(r); });
    }
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    v->addLayout(buttonRow(this, &okButton, &cancelButton));
    connect(okButton, &QPushButton::clicked, this, &TLocateForm::okClicked);
}

void TLocateForm::fieldPicked(int row)
{
    fillValueBox(valueBoxes[row], src, fieldBoxes[row]->currentIndex(), true);
}

void TLocateForm::okClicked()
{
    if (rowsEmpty(fieldBoxes, valueBoxes, 4))
        return;
    fields.clear();
    values.clear();
    for (int r = 0; r < 4; ++r) {
        const int f = fieldBoxes[r]->currentIndex();
        const QString value = boxText(valueBoxes[r]);
        // A row counts only with a field picked and a value typed; with rows 1 and 3 filled, two
        // keys result, in row order, with f used as an index into src.fields.names.
        if (f >= 0 && !value.isEmpty()) {
            fields << src.fields.names.at(f);
            values << value;
        }
    }
    accept();
}

bool locateKeys(QWidget* parent, DataSet& ds, const QStringList& fields, const QStringList& values)
{
    if (fields.isEmpty() || !ds.active())
        return false;
    LocateOptions o;
    // One key matches as a prefix; two or more match whole values but ignore case.
    if (fields.size() == 1) {
        o.partialKey = true;
    } else {
        o.caseInsensitive = true;
    }
    QVariantList v;
    for (const QString& s : values)
        v << s;
    try {
        // The key fields go over as one ';'-separated list, e.g. "姓名;部门", with the values in the
        // same order.
        if (ds.locate(fields.join(QLatin1Char(';')), v, o))
            return true;
    } catch (const Error& e) {
        message(parent, e.text(), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
        return false;
    }
    static const char* texts[] = {"没有此数据！  ", "没有此二个数据的组合！  ", "没有此三个数据的组合！  ",
                                  "没有此四个数据的组合！  "};
    // The count of keys picks the message: two keys give the second text. The min keeps the index
    // within the four texts if more than four fields come in.
    warning(parent, QString::fromUtf8(texts[std::min<qsizetype>(fields.size(), 4) - 1]));
    return false;
}

bool TLocateForm::run(QWidget* parent, const QuerySource& source, DataSet& ds)
{
    TLocateForm f(source, parent);
    if (runModal(f) != QDialog::Accepted)
        return false;
    return locateKeys(parent, ds, f.keyFields(), f.keyValues());
}

} // namespace tess::query
