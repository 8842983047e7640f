#include "panels/KeyPanels.h"

#include <QBoxLayout>
#include <QWidget>

#include "devices/KeyTexts.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/ui/PageTexts.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"

namespace nx::panels {
namespace {

constexpr int kKindKeyboard = 1;
constexpr int kKindMouse = 2;

// Puts panel at the top of area's box layout; the area's other children
// stay below it (the mouse's key list) unless hide is set.
void Place(QWidget* area, QWidget* panel, bool hideOthers) {
    // The overview the editor replaces goes (the page would show it again).
    if (hideOthers)
        for (QWidget* child : area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    // The panel takes the width the page gives it and never widens the window.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panel->setParent(area);
    if (auto* box = qobject_cast<QBoxLayout*>(area->layout()))
        box->insertWidget(0, panel, hideOthers ? 1 : 0);
    else
        (new QVBoxLayout(area))->addWidget(panel);
    panel->show();
}

}  // namespace

void AttachKeyPanels(pages::CDevicePageUI& page, QWidget* mainWindow) {
    devices::CNadrelUSBDevice* device = page.Device();
    const int kind = device->GetKind();
    if ((kind != kKindMouse && kind != kKindKeyboard) || KeyPanelOf(&page)) return;

    auto* macros = new CMacroControlUI;
    macros->Build();
    if (QWidget* area = page.FindControl(QStringLiteral("MacroControlItem"))) Place(area, macros, true);
    else macros->setParent(&page), macros->hide();
    if (!device->GetFolderName().empty()) macros->SetMacroFolder(device->UserDataDir());
    macros->LoadMacroList();

    auto* keys = new CKeySetControlUI;
    keys->InitKeyControls();
    if (QWidget* area = page.FindControl(QStringLiteral("KeySetControlItem"))) Place(area, keys, false);
    else keys->setParent(&page), keys->hide();
    keys->SetDeviceKind(kind);
    keys->ShowPanel(false);
    keys->SetMainWindow(mainWindow);
    keys->SetMacroNames(macros->GetMacroNames());
}

CKeySetControlUI* KeyPanelOf(const QWidget* page) { return page ? page->findChild<CKeySetControlUI*>() : nullptr; }
CMacroControlUI* MacroPanelOf(const QWidget* page) { return page ? page->findChild<CMacroControlUI*>() : nullptr; }

void RefreshKeyPanelMacros(const QWidget* page) {
    CKeySetControlUI* keys = KeyPanelOf(page);
    CMacroControlUI* macros = MacroPanelOf(page);
    if (keys && macros) keys->SetMacroNames(macros->GetMacroNames());
}

QString KeyNameOf(const pages::CDevicePageUI& page, int key) {
    if (key < 0) return {};
    const std::string nameKey = page.Device()->GetKind() == kKindKeyboard ? devices::KeyboardKeyNameKey(size_t(key))
                                                                          : devices::MouseKeyNameKey(size_t(key));
    if (nameKey.empty()) return {};
    return pages::TranslateOnPage(&page, QString::fromStdString(nameKey));
}

}  // namespace nx::panels
