#include "app/LanguageApply.h"

#include <QApplication>
#include <QFont>

#include "app/LanguageStore.h"
#include "app/MainWnd.h"
#include "app/WindowMessages.h"
#include "platform/Diagnostics.h"
#include "profiles/DataFolders.h"
#include "profiles/JsonFileStore.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"

namespace nx::language {

namespace {

constexpr char kOtherFace[] = "Verdana Unicode MS";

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

void RebuildFonts(const QString& face) {
    QFont font;
    // The faces of the font files the program may not have, then the ones a
    // desktop has, so that every language's glyphs come from somewhere.
    font.setFamilies({face, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK TC"),
                      QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(14);
    QApplication::setFont(font);
}

void ApplyLanguage(CMainWnd& window, int index) {
    const int current = window.LanguageIndex();
    if (index == current) return;
    if (HasOwnFace(index) || HasOwnFace(current) || current == -1) RebuildFonts(FaceOfLanguage(index));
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
        if (!resources.LoadLanguage(QString::fromStdString(entry.file)))
            DebugLine("language file not read: " + entry.file);
        resources.ReloadText(window.PaintManager().GetRoot());
        if (!SaveLanguageId(update::SettingsFilePath(), entry.id)) DebugLine("language not remembered");
    }
    window.update();
    for (CMainWnd::AuxWindow aux : {CMainWnd::kAuxSettings, CMainWnd::kAuxAbout, CMainWnd::kAuxMusic})
        if (ui::WindowImplBase* open = window.AuxiliaryWindowOf(aux)) open->SendMessage(UM_LANGUAGE_APPLIED, 0, 0);
    if (QWidget* root = window.PaintManager().GetRoot()) root->updateGeometry();
}

void ApplySavedLanguage(CMainWnd& window) {
    std::string settings;
    ReadWholeFile(update::SettingsFilePath(), settings);
    ApplyLanguage(window, ReadLanguageIndex(ReadLanguageList(LanguageConfigPath()), settings, MessagesLocale()));
}

}  // namespace nx::language
