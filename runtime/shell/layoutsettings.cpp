/*
 * Reads and writes the [Form] layout keys of an IniFile as a LayoutSettings value, and converts
 * between stored colour integers and QColor. read falls back to the struct's default for each
 * missing key and records whether ScrollBoxWidth was present. save writes the system and table
 * names, then every setting, in one fixed order. colorOf and storedColor convert between QColor
 * and the 0x00BBGGRR form. Negative stored values are taken from the application palette.
 */
#include "runtime/shell/layoutsettings.h"

#include <QApplication>
#include <QPalette>

namespace tess {

namespace {
const QString kForm = QStringLiteral("Form");
}

LayoutSettings LayoutSettings::read(const IniFile& ini)
{
    LayoutSettings s;
    // Both helpers read from [Form] only, with the default passed per key.
    auto i = [&](const char* key, int def) { return ini.readInteger(kForm, QLatin1String(key), def); };
    auto b = [&](const char* key, bool def) { return ini.readBool(kForm, QLatin1String(key), def); };
    s.FormColor = i("FormColor", clBtnFace);
    // A stored 0 is treated as unset and becomes the button face.
    if (s.FormColor == 0)
        s.FormColor = clBtnFace;
    s.EditColor = i("EditColor", clWindow);
    s.Edit3D = b("Edit3D", false);
    s.LeftMargin = i("LeftMargin", 20);
    s.TopMargin = i("TopMargin", 20);
    s.RowInterval = i("RowInterval", 23);
    s.FixColCount = i("FixColCount", 2);
    s.ColInterval = i("ColInterval", 10);
    s.ScrollBoxWidth = i("ScrollBoxWidth", 380);
    // Presence, not value, is recorded: arrange uses the stored width only when the file has one.
    s.ScrollBoxWidthStored = ini.valueExists(kForm, QStringLiteral("ScrollBoxWidth"));
    s.PanelWidth = i("PanelWidth", 362);
    s.LabelWidth = i("LabelWidth", 60);
    s.EditWidth = i("EditWidth", 150);
    s.LabelEditInte = i("LabelEditInte", 10);
    s.ImageHeight = i("ImageHeight", 182);
    s.SingleCol = b("SingleCol", true);
    s.GridVisible = b("GridVisible", true);
    s.PageVisible = b("PageVisible", true);
    s.layout = i("layout", 0);
    return s;
}

void LayoutSettings::save(IniFile& ini, const QString& system, const QString& table) const
{
    ini.writeString(kForm, QStringLiteral("DBSysName"), system);
    ini.writeString(kForm, QStringLiteral("TableName"), table);
    ini.writeInteger(kForm, QStringLiteral("ScrollBoxWidth"), ScrollBoxWidth);
    // FormColor is also written under ScrollBoxColor; read takes FormColor only.
    ini.writeInteger(kForm, QStringLiteral("ScrollBoxColor"), FormColor);
    ini.writeInteger(kForm, QStringLiteral("PanelWidth"), PanelWidth);
    ini.writeInteger(kForm, QStringLiteral("LeftMargin"), LeftMargin);
    ini.writeInteger(kForm, QStringLiteral("TopMargin"), TopMargin);
    ini.writeInteger(kForm, QStringLiteral("FixColCount"), FixColCount);
    ini.writeInteger(kForm, QStringLiteral("ColInterval"), ColInterval);
    ini.writeInteger(kForm, QStringLiteral("LabelWidth"), LabelWidth);
    ini.writeInteger(kForm, QStringLiteral("EditWidth"), EditWidth);
    ini.writeInteger(kForm, QStringLiteral("ImageHeight"), ImageHeight);
    ini.writeInteger(kForm, QStringLiteral("EditColor"), EditColor);
    ini.writeBool(kForm, QStringLiteral("Edit3D"), Edit3D);
    ini.writeInteger(kForm, QStringLiteral("RowInterval"), RowInterval);
    ini.writeInteger(kForm, QStringLiteral("LabelEditInte"), LabelEditInte);
    ini.writeInteger(kForm, QStringLiteral("FormColor"), FormColor);
    ini.writeBool(kForm, QStringLiteral("SingleCol"), SingleCol);
    ini.writeBool(kForm, QStringLiteral("GridVisible"), GridVisible);
    ini.writeBool(kForm, QStringLiteral("PageVisible"), PageVisible);
    ini.writeInteger(kForm, QStringLiteral("layout"), layout);
}

QColor colorOf(int stored)
{
    if (stored < 0) {
        // System colours: 0x80000000 | index.
        const QPalette p = QApplication::palette();
        // Only the low byte picks the system colour. clBtnFace, −16777201, is 0xFF00000F with low
        // byte 15, giving Button; clWindow, −16777211, has low byte 5, giving Base.
        switch (stored & 0xFF) {
        case 5: return p.color(QPalette::Base);         // clWindow
        case 15: return p.color(QPalette::Button);      // clBtnFace
        case 8: return p.color(QPalette::Text);         // clWindowText
        case 13: return p.color(QPalette::Highlight);   // clHighlight
        // Any other index falls back to the palette's window colour.
        default: return p.color(QPalette::Window);
        }
    }
    const unsigned v = static_cast<unsigned>(stored);
    // Red is the low byte; for example, 255 gives QColor(255, 0, 0) and 0xFF0000 gives pure blue.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

int storedColor(const QColor& c)
{
    // The inverse of the positive branch of colorOf: alpha is dropped, and the result is never
    // negative, so it never names a system colour.
    return static_cast<int>((unsigned(c.blue()) << 16) | (unsigned(c.green()) << 8) | unsigned(c.red()));
}

} // namespace tess
