#pragma once
// Reference and homology fields: a reference field of a subject table picks
// a record of an object table and copies its mapped fields
// ([system+subject+object+"CitationField"]); a detail record added or
// inserted takes fields of its master record ([system+detail+"HomologyField"]).
#include <QStringList>

#include "common/inifile.h"

namespace tess {
class DataSet;
}

namespace tess::rules {

// The object table of a reference field ([system+subject+"OrientationField"]),
// empty when the field is no reference.
QString referenceTable(const IniFile& ini, const QString& system, const QString& subject, const QString& field);

// Copies the picked object record's mapped fields into the subject record,
// in section order, each as a value of the subject field's kind; the subject
// record is put into edit state and stays there. A field missing on either
// side stops the copy with an Error; the fields before it stay copied.
void copyCitation(const IniFile& ini, const QString& system, const QString& subject, const QString& object,
                  const DataSet& picked, DataSet& subjectDs);

// The quantity guard of the pick: [system+subject+"AllayField1"] names, for
// the object table, a quantity field ("field>..."); the pick is refused when
// the picked record's quantity is not above zero. An empty quantity counts
// as zero (refused): nothing is known to be there. True when the pick may go
// on, or when no guard is set.
bool quantityAllowsPick(const IniFile& ini, const QString& system, const QString& subject, const QString& object,
                        const DataSet& picked);

// Homology: the keys of the detail's section (read when the detail opens).
QStringList homologyKeys(const IniFile& ini, const QString& system, const QString& detail);
// Copies the master record's fields into the new detail record, in key
// order, each read afresh from the section. A missing field stops the copy
// with an Error; the detail record stays in insert state.
void copyHomology(const IniFile& ini, const QString& system, const QString& detail, const QStringList& keys,
                  const DataSet& master, DataSet& detailDs);

} // namespace tess::rules
