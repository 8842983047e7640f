#include "panels/KeyPanels.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <algorithm>
#include <QWidget>

#include "devices/KeyTexts.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/ui/PageTexts.h"
#include "panels/KeySetControlUI.h"
#include "panels/MacroControlUI.h"
#include "panels/ShootControlUI.h"
#include "ui/Controls.h"

namespace nx::panels {
namespace {

// The page keeps its panels under these names (see KeyPanelOf).
constexpr const char* kKeyPanelProperty = "nxKeyPanel";
constexpr const char* kMacroPanelProperty = "nxMacroPanel";

constexpr int kKindKeyboard = 1;
// The macro editor's least height: its event list shows some four rows
// and it fits the mouse's tab at the window's least size.
constexpr int kMacroEditorHeight = 320;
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

    // The panels are taller than the overviews they join; the function tabs
    // take the height the window gives them and never make it grow.
    for (const char* name : {"device_function_switch", "device_key_function_switch"})
        if (QWidget* tabs = page.FindControl(QLatin1String(name)))
            tabs->setSizePolicy(tabs->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);

    auto* macros = new CMacroControlUI;
    macros->Build();
    if (QWidget* area = page.FindControl(QStringLiteral("MacroControlItem"))) {
        // The editor keeps the height its event list needs and scrolls in a
        // tab lower than that (the keyboard's), rather than squeezing the
        // list away. Not its preferred height: that is taller than the
        // mouse's tab and would scroll its name buttons out of sight.
        macros->setMinimumHeight(kMacroEditorHeight);
        QScrollArea* scroll = ui::VerticalScrollArea(macros, QStringLiteral("macro_control_scroll"));
        Place(area, scroll, true);
        scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    } else {
        macros->setParent(&page), macros->hide();
    }
    if (!device->GetFolderName().empty()) macros->SetMacroFolder(device->UserDataDir());
    macros->LoadMacroList();

    auto* keys = new CKeySetControlUI;
    keys->InitKeyControls();
    if (QWidget* area = page.FindControl(QStringLiteral("KeySetControlItem"))) {
        Place(area, keys, false);
        // While a key is edited the overview below the panel (the mouse's
        // list of assignments) steps aside: both do not fit the tab, and
        // squeezed together the panel's fields would overlap.
        QObject::connect(keys, &CKeySetControlUI::panelShown, area, [area, keys](bool on) {
            for (QWidget* child : area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (child == keys || child->isWindow()) continue;
                child->setProperty(pages::kKeptHiddenProperty, on);
                child->setVisible(!on);
            }
        });
    } else {
        keys->setParent(&page), keys->hide();
    }
    keys->SetDeviceKind(kind);
    keys->ShowPanel(false);
    keys->SetMainWindow(mainWindow);
    keys->SetMacroNames(macros->GetMacroNames());
    // Both are children of the page and end with it.
    page.setProperty(kKeyPanelProperty, QVariant::fromValue(static_cast<QObject*>(keys)));
    page.setProperty(kMacroPanelProperty, QVariant::fromValue(static_cast<QObject*>(macros)));

    if (kind != kKindMouse) return;
    // The recoil tab makes the mouse's tab row wider; it may be cut on a
    // window narrower than the default rather than widen it.
    if (QWidget* tabs = page.FindControl(QStringLiteral("device_function_tabs")))
        tabs->setSizePolicy(QSizePolicy::Ignored, tabs->sizePolicy().verticalPolicy());
    auto* shoot = new CShootControlUI;
    if (QWidget* area = page.FindControl(QStringLiteral("device_key_function_spare"))) {
        auto* box = area->layout() ? qobject_cast<QBoxLayout*>(area->layout()) : new QVBoxLayout(area);
        if (box) box->setContentsMargins(0, 0, 0, 0);
        Place(area, shoot, false);
    } else {
        shoot->setParent(&page);
        shoot->hide();
    }
    if (!device->GetFolderName().empty()) shoot->SetUserFolder(device->UserDataDir());
    shoot->SetDefaultFolder(device->DefaultDataDirPath());
    shoot->InitShootPanel();
    shoot->SelectGun(0);
    shoot->SelectBullet(0);
}

CShootControlUI* ShootPanelOf(const QWidget* page) { return page ? page->findChild<CShootControlUI*>() : nullptr; }

// The page keeps its panels by name: a search of the page's whole tree would
// pass every row of the macro editor, and the window looks the panels up
// for every recorded event.
namespace {
template <typename Panel>
Panel* PanelOf(const QWidget* page, const char* property) {
    if (!page) return nullptr;
    if (auto* kept = qobject_cast<Panel*>(page->property(property).value<QObject*>())) return kept;
    return page->findChild<Panel*>();
}
}  // namespace

CKeySetControlUI* KeyPanelOf(const QWidget* page) { return PanelOf<CKeySetControlUI>(page, kKeyPanelProperty); }
CMacroControlUI* MacroPanelOf(const QWidget* page) { return PanelOf<CMacroControlUI>(page, kMacroPanelProperty); }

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
