/*
 * Switches the program's language: a list position picks a font face, the paint manager's font
 * table is rebuilt in that face when the face can change, then every text is reloaded from the
 * language files and the open auxiliary windows are told. ApplySavedLanguage hands ApplyLanguage
 * the position worked out from the settings file and the locale. ApplyLanguage reads the list file
 * again on each call, so a list changed on disk is seen at the next switch.
 */
#include "app/LanguageApply.h"

#include <QApplication>
#include <QFont>

#include "app/AboutWnd.h"
#include "app/LanguageStore.h"
#include "app/MainWnd.h"
#include "app/WindowMessages.h"
#include "platform/Diagnostics.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFileStore.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"

namespace nx::language {

namespace {

// The face of every position that HasOwnFace rejects.
constexpr char kOtherFace[] = "Verdana Unicode MS";

// These are the positions whose face differs from the shared one; ApplyLanguage rebuilds fonts
// only when it leaves or enters one of them.
bool HasOwnFace(int index) { return index == 0 || index == 2 || index == 15; }

}  // namespace

std::string LanguageConfigPath() { return DefaultDataDir() + "Language.config"; }

QString FaceOfLanguage(int index) {
    switch (index) {
        case 0: return QStringLiteral("汉仪菱心体简");
        case 2: return QStringLiteral("Noto Sans CJK TC Regular");
        case 15: return QStringLiteral("Noto Sans Thai");
        default: return QString::fromLatin1(kOtherFace);
    }
}

QStringList FontFamiliesOfFace(const QString& face) {
    // The faces the language list names come from the program's font files
    // when they are there; the desktop's Noto and DejaVu faces stand in for
    // them, with the regional forms of the Chinese script that the language
    // writes.
    QStringList families{face};
    // The TC face ends as itself, Noto Sans CJK TC and DejaVu Sans, with no SC family after it.
    if (face == QStringLiteral("汉仪菱心体简"))
        families << QStringLiteral("Noto Sans CJK SC");
    else if (face == QLatin1String("Noto Sans CJK TC Regular"))
        families << QStringLiteral("Noto Sans CJK TC");
    families << QStringLiteral("DejaVu Sans");
    // The names of the other languages in the settings window's list.
    if (!families.contains(QLatin1String("Noto Sans CJK TC"))) families << QStringLiteral("Noto Sans CJK SC");
    return families;
}

// Every row gets the same family list; only size, weight and underline come from the row, and
// italic is cleared explicitly.
QFont FontOfTable(const QString& face, const FontTableRow& row) {
    QFont font;
    font.setFamilies(FontFamiliesOfFace(face));
    font.setPixelSize(row.size);
    font.setBold(row.bold);
    font.setUnderline(row.underline);
    font.setItalic(false);
    return font;
}

void RebuildFonts(ui::CPaintManagerUI& manager, const QString& face) {
    // The shared fonts are dropped first so that no window keeps a font of the old face. The table
    // then refills the manager in its own order: the kDefaultFontRow row goes to SetDefaultFont
    // and every other row is added under its id.
    ui::CPaintManagerUI::RemoveAllSharedFonts();
    manager.RemoveAllFonts();
    for (const FontTableRow& row : kFontTable) {
        if (row.id == kDefaultFontRow)
            manager.SetDefaultFont(FontOfTable(face, row), true);
        else
            manager.AddFont(row.id, FontOfTable(face, row), true);
    }
    // Pushes the new fonts down to the controls already built under the root.
    manager.ApplyFonts(manager.GetRoot());
}

void ApplyLanguage(CMainWnd& window, int index) {
    const int current = window.LanguageIndex();
    if (index == current) return;
    // Fonts are rebuilt only when the face can change. Between two positions with the shared face,
    // such as 3 to 4, they stay; 3 to 0, 0 to 3 and the first apply (current -1) rebuild them.
    if (HasOwnFace(index) || HasOwnFace(current) || current == -1) RebuildFonts(window.PaintManager(), FaceOfLanguage(index));
    // The position is stored even when it lies outside the list; in that case no text is reloaded
    // below.
    window.SetLanguageIndex(index);

    const std::vector<LanguageEntry> list = ReadLanguageList(LanguageConfigPath());
    ui::CResourceManager& resources = ui::CResourceManager::GetInstance();
    if (index >= 0 && size_t(index) < list.size()) {
        const LanguageEntry& entry = list[size_t(index)];
        resources.SetLanguage(QString::fromStdString(entry.name));
        // The first language's texts stand in for any the file lacks (or a
        // file that is missing).
        resources.ResetLanguage();
        resources.LoadLanguage(QStringLiteral("lan_cn.xml"));
        // Loaded after the base file, so its texts replace the base ones. A failure leaves the
        // base texts in place and is only logged.
        if (!resources.LoadLanguage(QString::fromStdString(entry.file)))
            DebugLine("language file not read: " + entry.file);
        // ReloadText refreshes controls already built. The version label is set by hand because it
        // joins a resource text with the program version.
        resources.ReloadText(window.PaintManager().GetRoot());
        ui::SetText(window.PaintManager().FindControl(QStringLiteral("version_text")),
                    resources.GetText(QStringLiteral("software_rev_text")) + ProgramVersionText());
        // A save failure is only logged; the switch has already taken effect.
        if (!SaveLanguageId(update::SettingsFilePath(), entry.id)) DebugLine("language not remembered");
    }
    window.update();
    // Each open settings, about or music window gets UM_LANGUAGE_APPLIED so it can reload its own
    // texts; closed ones are skipped.
    for (CMainWnd::AuxWindow aux : {CMainWnd::kAuxSettings, CMainWnd::kAuxAbout, CMainWnd::kAuxMusic})
        if (ui::WindowImplBase* open = window.AuxiliaryWindowOf(aux)) open->SendMessage(UM_LANGUAGE_APPLIED, 0, 0);
    // New fonts change control sizes, so the root's layout is computed again.
    if (QWidget* root = window.PaintManager().GetRoot()) root->updateGeometry();
}

void ApplySavedLanguage(CMainWnd& window) {
    std::string settings;
    // The read's result is not checked: an empty text leaves only the locale and the default
    // identifier to decide.
    ReadWholeFile(update::SettingsFilePath(), settings);
    ApplyLanguage(window, ReadLanguageIndex(ReadLanguageList(LanguageConfigPath()), settings, MessagesLocale()));
}

}  // namespace nx::language
