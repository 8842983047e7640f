#include "app/DevicePages.h"

#include <QStackedWidget>
#include <QVariant>

#include "app/DeviceTables.h"
#include "app/MainWnd.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "platform/Diagnostics.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"

namespace nx {
namespace {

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
        if (row.isValid() && row.toULongLong() == entryRow) return qobject_cast<pages::CDevicePageUI*>(page);
    }
    return nullptr;
}

// The device class of a row when its layout cannot be built.
QString FallbackClass(const DeviceEntryRow& entry) {
    return entry.kind == kKindMouse ? QStringLiteral("CNadrelMouseDevice") : QStringLiteral("CNadrelUSBDevice");
}

pages::CDevicePageUI* BuildPage(CMainWnd& window, const DeviceEntryRow& entry, const DeviceLayoutRow& layout) {
    ui::CDialogBuilder builder;
    QWidget* root = builder.Create(QString::fromLatin1(layout.pageLayout), &window, &window.PaintManager());
    if (auto* page = qobject_cast<pages::CDevicePageUI*>(root)) return page;
    DebugLine("device page layout not usable: " + std::string(layout.pageLayout) + " " +
              builder.ErrorString().toStdString());
    delete root;
    pages::CDevicePageUI* page = pages::CreateDevicePage(FallbackClass(entry));
    window.PaintManager().AttachSubTree(page);
    return page;
}

}  // namespace

QWidget* CreateDeviceObject(const QString& className) { return pages::CreateDevicePage(className); }

DeviceObject GetDeviceObject(CMainWnd& window, size_t entryRow) {
    if (entryRow >= kEntryRowCount) return {};
    if (pages::CDevicePageUI* page = FindPage(window, entryRow)) return {page->Device(), page};
    QStackedWidget* switcher = DeviceSwitch(window);
    if (!switcher) return {};
    const DeviceEntryRow& entry = kDeviceEntryTable[entryRow];
    const DeviceLayoutRow& layout = kDeviceLayoutTable[entryRow];
    pages::CDevicePageUI* page = BuildPage(window, entry, layout);
    if (!page) return {};

    // The set-up of a new device object, in the order the model expects.
    devices::CNadrelUSBDevice* device = page->Device();
    device->SetDeviceName(layout.pageLayout);
    device->SetKeyCount(layout.keyCount);
    device->SetLedCount(layout.ledCount);
    device->SetDeviceRow(int(entryRow));
    device->SetPowerSupported(layout.powerSupported);
    device->SetFolderName(entry.modelName);
    device->SetDeviceRecord(entry.kind, entry.subKind);
    device->SetDefaultLightIndex(entry.defaultLightIndex);
    device->SetConfigName(layout.lightConfiguration);
    if (auto* mouse = qobject_cast<pages::CMouseDevicePageUI*>(page)) mouse->SetLogoLed(layout.logoLed);
    page->ApplyStyle(window.PaintManager().GetDPI());
    page->BuildDevicePage();

    page->setProperty(kEntryRowProperty, QVariant::fromValue<qulonglong>(entryRow));
    switcher->addWidget(page);
    return {device, page};
}

QWidget* FindDevicePage(CMainWnd& window, const devices::CNadrelUSBDevice* device) {
    QStackedWidget* switcher = DeviceSwitch(window);
    if (!switcher || !device) return nullptr;
    for (int i = 0; i < switcher->count(); ++i)
        if (auto* page = qobject_cast<pages::CDevicePageUI*>(switcher->widget(i)); page && page->Device() == device)
            return page;
    return nullptr;
}

void ShowDevicePage(CMainWnd& window, size_t entryRow) {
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
