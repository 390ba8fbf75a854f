/*
 * Reads a custom interface template from an INI file into an InterfaceTemplate. A file that cannot
 * be used is refused with its reason in TemplateRead.problem. readTemplate first checks the raw
 * bytes with fileProblem. It then walks the families in kFamilies order, reading each listed
 * element with readElement, and reads the page size and colour last. Numbers from the file pass
 * through clamped, except the colour values. The small helpers map a template name to its file,
 * pick the template named for a table, and size the panel that hosts a template.
 */
#include "runtime/shell/interfacetemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include "common/paths.h"

namespace tess {

namespace {

struct Family {
    TemplateElement::Family family;
    const char* list;      // list section
    const char* prefix;    // element sections: prefix + k
    const char* name;      // default name: name + n (1-based)
};

// The order of the entries is the order in which families are counted against the element limit
// and read.
constexpr Family kFamilies[] = {
    {TemplateElement::Label, "ILabelName", "ILabel", "文本"},
    {TemplateElement::Edit, "IEditName", "IEdit", "编辑框"},
    {TemplateElement::Memo, "IMemoName", "IMemo", "多行编辑框"},
    {TemplateElement::Image, "IImageName", "IImage", "文本"},
};

int clamped(int v, int lo, int hi)
{
    return std::clamp(v, lo, hi);
}

// Whether the bytes follow GB18030's byte structure: ASCII, two bytes (lead
// 81-FE, trail 40-7E or 80-FE) or four bytes (81-FE, 30-39, 81-FE, 30-39).
// The codec itself puts replacement characters where they do not.
bool gb18030Shaped(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    auto lead = [](uchar c) { return c >= 0x81 && c <= 0xFE; };
    auto digit = [](uchar c) { return c >= 0x30 && c <= 0x39; };
    // Example: 41 B0 A1 passes as ASCII, then a two-byte pair; 81 30 81 30 passes as one four-byte
    // group. A lone 80, or a lead byte as the last byte, returns false.
    for (qsizetype i = 0; i < n;) {
        if (b[i] < 0x80) {
            ++i;
        } else if (!lead(b[i]) || i + 1 >= n) {
            return false;
        } else if ((b[i + 1] >= 0x40 && b[i + 1] <= 0x7E) || (b[i + 1] >= 0x80 && b[i + 1] <= 0xFE)) {
            i += 2;
        } else if (digit(b[i + 1]) && i + 3 < n && lead(b[i + 2]) && digit(b[i + 3])) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// What the file is before it is read as a template: a plain file of
// reasonable size holding text in UTF-8 or GB18030.
QString fileProblem(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return QStringLiteral("文件不存在");
    // A pipe or a device would never end; a directory cannot be read.
    if (!fi.isFile())
        return QStringLiteral("不是普通文件");
    // The size from the file info refuses a large file before it is opened. The read below takes
    // at most one byte past the limit, so a file that grew in the meantime is still caught.
    if (fi.size() > kTemplateMaxBytes)
        return QStringLiteral("文件太大（%1字节，最多%2字节）").arg(fi.size()).arg(kTemplateMaxBytes);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    const QByteArray bytes = f.read(kTemplateMaxBytes + 1);
    if (bytes.size() > kTemplateMaxBytes)
        return QStringLiteral("文件太大");
    // A file holding only whitespace counts as empty.
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("文件是空的");
    // Any NUL byte refuses the file as not text, whichever encoding it might be in.
    if (bytes.contains('\0'))
        return QStringLiteral("不是文本文件");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    // Bytes that decode as UTF-8 without error pass. Otherwise they must at least have GB18030's
    // byte shape.
    if (utf8.hasError() && !gb18030Shaped(bytes))
        return QStringLiteral("不是文本文件");
    return {};
}

TemplateElement readElement(const IniFile& ini, const Family& fam, const QString& section, int position)
{
    TemplateElement e;
    e.family = fam.family;
    // Each coordinate is clamped before the subtraction, so right − left cannot overflow. A
    // reversed pair gives a zero size; for example, Left 150 and Right 100 give width 0.
    const int left = clamped(ini.readInteger(section, QStringLiteral("Left"), 15), -kTemplateMaxCoordinate, kTemplateMaxCoordinate);
    const int top = clamped(ini.readInteger(section, QStringLiteral("Top"), 15), -kTemplateMaxCoordinate, kTemplateMaxCoordinate);
    const int right = clamped(ini.readInteger(section, QStringLiteral("Right"), 100), -kTemplateMaxCoordinate, kTemplateMaxCoordinate);
    const int bottom = clamped(ini.readInteger(section, QStringLiteral("Bottom"), 60), -kTemplateMaxCoordinate, kTemplateMaxCoordinate);
    e.rect = QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
    // Image elements read no font keys and keep the struct's font defaults.
    if (fam.family != TemplateElement::Image) {
        e.fontName = ini.readString(section, QStringLiteral("FontName"), QStringLiteral("宋体"));
        // A font name that is present but blank falls back to the default as well.
        if (e.fontName.trimmed().isEmpty())
            e.fontName = QStringLiteral("宋体");
        // The size is kept within 1 to 96; for example, 0 becomes 1 and 200 becomes 96.
        e.fontSize = clamped(ini.readInteger(section, QStringLiteral("FontSize"), 9), 1, 96);
        e.fontColor = ini.readInteger(section, QStringLiteral("FontColor"), 0);
        e.bold = ini.readBool(section, QStringLiteral("fsBold"), false);
        e.italic = ini.readBool(section, QStringLiteral("fsItalic"), false);
        e.underline = ini.readBool(section, QStringLiteral("fsUnderline"), false);
    }
    // The default name is the family's stem plus the 1-based position; for example, the edit at k
    // = 2 is named with the stem followed by 3.
    e.name = ini.readString(section, QStringLiteral("Name"), QString::fromUtf8(fam.name) + QString::number(position + 1));
    e.text = ini.readString(section, QStringLiteral("Text"),
                            fam.family == TemplateElement::Label ? QStringLiteral("文本") : QString());
    e.autoSize = ini.readBool(section, QStringLiteral("AutoSize"), false);
    e.color = ini.readInteger(section, QStringLiteral("Color"), 16777215);
    // Values outside 0 to 2 are pulled to the nearer end; for example, 5 becomes 2.
    e.alignment = clamped(ini.readInteger(section, QStringLiteral("Alignment"), 0), 0, 2);
    e.tableName = ini.readString(section, QStringLiteral("TableName"));
    // Only FieldName is trimmed; TableName is kept as read.
    e.fieldName = ini.readString(section, QStringLiteral("FieldName")).trimmed();
    return e;
}

} // namespace

TemplateRead readTemplate(const QString& path, const QString& name)
{
    TemplateRead r;
    r.page.name = name;
    r.problem = fileProblem(path);
    // A refused file returns with the page name set and all element lists empty.
    if (!r.ok())
        return r;

    const IniFile ini(path);
    const QString form = name + QStringLiteral("Form");
    // A file counts as a template if it has the form section or at least one list section.
    bool anything = ini.sectionExists(form);
    int total = 0;
    for (const Family& fam : kFamilies) {
        const QString list = QString::fromLatin1(fam.list);
        if (!ini.sectionExists(list))
            continue;
        anything = true;
        const QStringList keys = ini.readSection(list);
        // The running total covers all families read so far. For example, 1500 labels followed by
        // 600 edits gives 2100, and the read stops before any edit is read.
        total += int(keys.size());
        if (total > kTemplateMaxElements) {
            r.problem = QStringLiteral("元素太多（最多%1个）").arg(kTemplateMaxElements);
            return r;
        }
        QList<TemplateElement>& out = fam.family == TemplateElement::Label ? r.page.labels
                                      : fam.family == TemplateElement::Edit ? r.page.edits
                                      : fam.family == TemplateElement::Memo ? r.page.memos
                                                                            : r.page.images;
        // Sections are found by index k, not by the list's key names, so the list only gives the
        // count.
        for (int k = 0; k < keys.size(); ++k) {
            const QString section = QString::fromLatin1(fam.prefix) + QString::number(k);
            // A listed element without its section: the file was cut off.
            if (!ini.sectionExists(section)) {
                r.problem = QStringLiteral("缺少[%1]，文件不完整").arg(section);
                return r;
            }
            out << readElement(ini, fam, section, k);
        }
    }
    if (!anything) {
        r.problem = QStringLiteral("文件中没有[%1]，也没有任何界面元素").arg(form);
        return r;
    }
    // Width and height are at least 1 and never exceed the coordinate limit.
    r.page.width = clamped(ini.readInteger(form, QStringLiteral("TempletWidth"), 620), 1, kTemplateMaxCoordinate);
    r.page.height = clamped(ini.readInteger(form, QStringLiteral("TempletHeight"), 430), 1, kTemplateMaxCoordinate);
    r.page.color = ini.readInteger(form, QStringLiteral("Color"), -16777201);
    return r;
}

QString templateFile(const QString& name)
{
    return configDir() + name + QStringLiteral(".frm");
}

QString chosenTemplate(const IniFile& dataIni, const QString& table, bool masterDetail)
{
    // For example, table "orders" shown with a master-detail relation looks up key "ordersm".
    const QString key = masterDetail ? table + QLatin1Char('m') : table;
    return dataIni.readString(QStringLiteral("Form"), key).trimmed();
}

int templateHostHeight(int templateHeight)
{
    // 409 gives 409, and 410 gives 400.
    return templateHeight > 409 ? 400 : templateHeight;
}

} // namespace tess
