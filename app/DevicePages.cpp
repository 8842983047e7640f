/*
 * Finds or builds the device page of a device entry row inside the window's device_switch stack.
 * Each page is tagged with its row in a dynamic property, so lookups scan the stack. A missing
 * page is built from the row's layout, or created from the row's device class when the layout
 * yields no page. It is then set up, wired to the window's panels and message box, and translated.
 * The other functions walk the same stack to show one page, refresh texts, find a page by its
 * device, or pass on same-mode availability.
 */
#include "app/DevicePages.h"
#include "app/PanelControllers.h"

#include <QStackedWidget>
#include <QVariant>

#include "kinds/DeviceKinds.h"
#include "app/DeviceList.h"
#include "app/KeyMacroControllers.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "panels/KeyPanels.h"
#include "panels/KeySetControlUI.h"
#include "panels/LightControlUI.h"
#include "panels/MacroControlUI.h"
#include "platform/Diagnostics.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"

namespace nx {
namespace {

// This property holds a page's entry row. GetDeviceObject checks FindPage before building, so each
// row gets at most one page.
constexpr char kEntryRowProperty[] = "deviceEntryRow";

QStackedWidget* DeviceSwitch(CMainWnd& window) {
    return window.PaintManager().FindControl<QStackedWidget>(QStringLiteral("device_switch"));
}

pages::CDevicePageUI* FindPage(CMainWnd& window, size_t entryRow) {
    QStackedWidget* pages = DeviceSwitch(window);
    if (!pages) return nullptr;
    for (int i = 0; i < pages->count(); ++i) {
        QWidget* page = pages->widget(i);
        const QVariant row = page->property(kEntryRowProperty);
        // Rows are compared as unsigned 64-bit values, the type GetDeviceObject stores them as.
        if (row.isValid() && row.toULongLong() == entryRow) return qobject_cast<pages::CDevicePageUI*>(page);
    }
    return nullptr;
}

pages::CDevicePageUI* BuildPage(CMainWnd& window, const DeviceModelRow& model) {
    ui::CDialogBuilder builder;
    QWidget* root = builder.Create(QString::fromLatin1(model.pageLayout), &window, &window.PaintManager());
    // The layout's root must itself be a device page; any other root is logged and deleted.
    if (auto* page = qobject_cast<pages::CDevicePageUI*>(root)) return page;
    DebugLine("device page layout not usable: " + std::string(model.pageLayout) + " " +
              builder.ErrorString().toStdString());
    delete root;
    // The row's own class, or the base page while the kind has none.
    pages::CDevicePageUI* page = pages::CreateDevicePage(QString::fromLatin1(model.deviceClass));
    if (!page) page = pages::CreateDevicePage(QStringLiteral("CNadrelUSBDevice"));
    // A page made here did not come through the builder with the paint manager, so its controls
    // are attached by hand.
    window.PaintManager().AttachSubTree(page);
    return page;
}

// Every text of one page in the language the window shows.
void RefreshPageTexts(pages::CDevicePageUI& page) {
    page.RefreshTexts();
    // The key panel's lists and the macro editor's rows are composed from
    // language keys as well.
    for (auto* keys : page.findChildren<panels::CKeySetControlUI*>()) keys->RetranslateItems();
    for (auto* macros : page.findChildren<panels::CMacroControlUI*>()) macros->RetranslateRows();
}

}  // namespace

QWidget* CreateDeviceObject(const QString& className) { return pages::CreateDevicePage(className); }

DeviceObject GetDeviceObject(CMainWnd& window, size_t entryRow) {
    const DeviceModelRow* model = ModelAt(entryRow);
    // A row with no model gets an empty object, and a page that already exists is returned without
    // being set up again.
    if (!model) return {};
    if (pages::CDevicePageUI* page = FindPage(window, entryRow)) return {page->Device(), page};
    QStackedWidget* switcher = DeviceSwitch(window);
    if (!switcher) return {};
    pages::CDevicePageUI* page = BuildPage(window, *model);
    if (!page) return {};
    // What a page has to tell the user shows over the main window.
    QObject::connect(page, &pages::CDevicePageUI::MessageRequested, &window,
                     [&window](const QString& text, bool textIsId) {
                         ShowMessageBox(&window, QString(), text, window.DisplayScale(), textIsId, kMessageNotice);
                     });

    devices::CNadrelUSBDevice* device = page->Device();
    device->SetUp(*model, int(entryRow));
    page->ApplyStyle(window.PaintManager().GetDPI());
    page->BuildDevicePage();
    panels::AttachKeyPanels(*page, &window);
    AttachPanelControllers(window, *page);
    // Controls the page placed itself report to the window as well.
    window.PaintManager().AttachSubTree(page);

    // The page is tagged before it joins the switch, so FindPage can locate it from then on.
    page->setProperty(kEntryRowProperty, QVariant::fromValue<qulonglong>(entryRow));
    switcher->addWidget(page);
    // The layout's texts are the default language's: a page made after the
    // window's language was applied takes it now.
    RefreshPageTexts(*page);
    // A page built late asks the list directly: with two visible entries its lighting panel gets
    // 1, with one it gets 0.
    if (auto* panel = page->findChild<panels::CLightControlUI*>())
        panel->SetSameModeAvailable(CountVisibleEntries(window) > 1 ? 1 : 0);
    return {device, page};
}

void SetSameModeAvailableOnPages(CMainWnd& window, bool available) {
    QStackedWidget* switcher = DeviceSwitch(window);
    if (!switcher) return;
    // Every lighting panel of every page is told, hidden pages included, so pages built earlier
    // follow the current count.
    for (int i = 0; i < switcher->count(); ++i)
        for (auto* panel : switcher->widget(i)->findChildren<panels::CLightControlUI*>())
            panel->SetSameModeAvailable(available ? 1 : 0);
}

QWidget* FindDevicePage(CMainWnd& window, const devices::CNadrelUSBDevice* device) {
    QStackedWidget* switcher = DeviceSwitch(window);
    // A null device returns null instead of matching a page whose device is null.
    if (!switcher || !device) return nullptr;
    for (int i = 0; i < switcher->count(); ++i)
        if (auto* page = qobject_cast<pages::CDevicePageUI*>(switcher->widget(i)); page && page->Device() == device)
            return page;
    return nullptr;
}

void RefreshDevicePageTexts(CMainWnd& window) {
    QStackedWidget* switcher = DeviceSwitch(window);
    if (!switcher) return;
    for (int i = 0; i < switcher->count(); ++i)
        if (auto* page = qobject_cast<pages::CDevicePageUI*>(switcher->widget(i))) RefreshPageTexts(*page);
}

void ShowDevicePage(CMainWnd& window, size_t entryRow) {
    // This builds the page on first use, so showing a row never seen before creates it.
    const DeviceObject object = GetDeviceObject(window, entryRow);
    QStackedWidget* switcher = DeviceSwitch(window);
    if (!switcher || !object.page) return;
    switcher->setCurrentWidget(object.page);
    // Only the page in front repaints its picture with every light frame.
    for (int i = 0; i < switcher->count(); ++i)
        if (auto* page = qobject_cast<pages::CDevicePageUI*>(switcher->widget(i)))
            page->SetPageShown(page == object.page);
}

}  // namespace nx
