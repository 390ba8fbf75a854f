#pragma once
// Custom interface templates: hand-drawn pages stored as INI-format ".frm"
// files beside the program, shown instead of the generated page view.
//
// A template names its page size and colour in [<name>Form] and lists its
// elements in [ILabelName], [IEditName], [IMemoName] and [IImageName] (one
// key per element, in file order); element k (0-based) keeps its rectangle,
// font, texts and bound column in the section family + k ("IEdit0",
// "ILabel3"). Every key has a default, so a file written by an older designer
// that leaves keys out still shows.
//
// The files come from outside: a file that is not a plain text file, is too
// big, lists elements whose sections are missing (cut off) or lists more
// elements than a page can hold is refused with the reason, and values out of
// any sensible range are brought back into it, so that no file can take the
// program down or keep it busy.
#include <QList>
#include <QRect>
#include <QString>

#include "common/inifile.h"

namespace tess {

struct TemplateElement {
    enum Family { Label, Edit, Memo, Image };
    Family family = Edit;
    QRect rect;   // left, top, width = Right - Left, height = Bottom - Top (page coordinates)
    QString fontName = QStringLiteral("宋体");
    int fontSize = 9;
    int fontColor = 0;   // stored colour (0x00BBGGRR)
    bool bold = false, italic = false, underline = false;
    QString name;
    QString text;
    bool autoSize = false;
    int color = 16777215;
    int alignment = 0;   // labels: 0 left, 1 centre, 2 right
    QString tableName;
    QString fieldName;
};

struct InterfaceTemplate {
    QString name;
    int width = 620;
    int height = 430;
    int color = -16777201;   // clBtnFace
    QList<TemplateElement> labels, edits, memos, images;
};

struct TemplateRead {
    InterfaceTemplate page;
    QString problem;   // why the file cannot be used; empty when it can
    bool ok() const { return problem.isEmpty(); }
};

// Limits on what a template file may hold.
inline constexpr qint64 kTemplateMaxBytes = 4 * 1024 * 1024;
inline constexpr int kTemplateMaxElements = 2000;
inline constexpr int kTemplateMaxCoordinate = 10000;

// Reads the template <name> from the file at path.
TemplateRead readTemplate(const QString& path, const QString& name);

// The template file of a template name: configuration directory + name + ".frm".
QString templateFile(const QString& name);
// The template chosen for a table in [Form] of the data directory's file:
// key <table>, or <table> + "m" while the table is shown with a
// master-detail relation. Empty: none.
QString chosenTemplate(const IniFile& dataIni, const QString& table, bool masterDetail);
// Height of the panel above the relation tabs while a template is shown:
// the template's height, or 400 when that is more than 409.
int templateHostHeight(int templateHeight);

} // namespace tess
