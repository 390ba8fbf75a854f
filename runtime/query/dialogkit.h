#pragma once
// Small pieces the query windows share: the window font, field boxes that
// show captions, editable value boxes and their filling.
#include <QStringList>
#include <functional>

#include "common/fieldkind.h"

class QComboBox;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace tess::query {

struct QueryFields;
struct QuerySource;

// A drop-down list of the query fields' captions, nothing picked.
QComboBox* newFieldBox(QWidget* parent, const QueryFields& fields);
// A drop-down list of fixed captions, nothing picked.
QComboBox* newListBox(QWidget* parent, const QStringList& items);
// An editable box whose list offers values; a typed value need not be in it.
QComboBox* newValueBox(QWidget* parent);
// Replaces a value box's list; its text is kept or cleared.
void fillValueBox(QComboBox* box, const QStringList& values, bool keepText);
// The same with the value list of a query field. A list cut off at
// kValueListMax refills, a moment after each key, with the values that begin
// with what the user has typed.
void fillValueBox(QComboBox* box, const QuerySource& src, int field, bool keepText);
void fillValueBox(QComboBox* box, const QStringList& values, const QuerySource& src, int field, bool keepText);
// Unpicks a box without telling its handlers.
void unpick(QComboBox* box);
// Picks a position without telling the handlers (-1 or a position past the
// end unpick the box).
void pickQuietly(QComboBox* box, int index);
// The text of a value box as typed or picked.
QString boxText(const QComboBox* box);
// True when no row of field and value boxes has a field picked or a value typed.
bool rowsEmpty(QComboBox* const* fieldBoxes, QComboBox* const* valueBoxes, int rows);
// valueProblem() of the value for the kind, shown as a warning when there
// is one; empty when the value may be used.
QString refusedValue(QWidget* parent, FieldKind kind, const QString& value);
// 确定 (the default button) and 取消 (rejects) at the right of a row.
QHBoxLayout* buttonRow(QDialog* w, QPushButton** ok, QPushButton** cancel);


} // namespace tess::query
