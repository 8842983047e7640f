#include "app/DevicePages.h"

#include <QStackedWidget>
#include <QVariant>
#include <memory>

#include "app/DeviceTables.h"
#include "app/MainWnd.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/NadrelUSBDevice.h"

namespace nx {
namespace {

constexpr char kEntryRowProperty[] = "deviceEntryRow";

// A page that owns its device object.
class DeviceHolderPage : public QWidget {
public:
    explicit DeviceHolderPage(std::unique_ptr<devices::CNadrelUSBDevice> device)
        : device_(std::move(device)) {}
    devices::CNadrelUSBDevice* Device() const { return device_.get(); }

private:
    std::unique_ptr<devices::CNadrelUSBDevice> device_;
};

QStackedWidget* DeviceSwitch(CMainWnd& window) {
    return window.PaintManager().FindControl<QStackedWidget>(QStringLiteral("device_switch"));
}

DeviceHolderPage* FindPage(CMainWnd& window, size_t entryRow) {
    QStackedWidget* pages = DeviceSwitch(window);
    if (!pages) return nullptr;
    for (int i = 0; i < pages->count(); ++i) {
        QWidget* page = pages->widget(i);
        const QVariant row = page->property(kEntryRowProperty);
        if (row.isValid() && row.toULongLong() == entryRow) return static_cast<DeviceHolderPage*>(page);
    }
    return nullptr;
}

}  // namespace

QWidget* CreateDeviceObject(const QString& className) { return nullptr; }

DeviceObject GetDeviceObject(CMainWnd& window, size_t entryRow) {
    if (entryRow >= kEntryRowCount) return {};
    if (DeviceHolderPage* page = FindPage(window, entryRow)) return {page->Device(), page};
    QStackedWidget* pages = DeviceSwitch(window);
    if (!pages) return {};
    const DeviceEntryRow& entry = kDeviceEntryTable[entryRow];
    const DeviceLayoutRow& layout = kDeviceLayoutTable[entryRow];
    std::unique_ptr<devices::CNadrelUSBDevice> device;
    if (entry.kind == kKindMouse)
        device = std::make_unique<devices::CNadrelMouseDevice>();
    else
        device = std::make_unique<devices::CNadrelUSBDevice>();
    device->SetDeviceName(layout.pageLayout);
    device->SetKeyCount(layout.keyCount);
    device->SetLedCount(layout.ledCount);
    device->SetDeviceRow(int(entryRow));
    device->SetPowerSupported(layout.powerSupported);
    device->SetFolderName(entry.modelName);
    device->SetDeviceRecord(entry.kind, entry.subKind);
    device->SetDefaultLightIndex(entry.defaultLightIndex);
    device->SetConfigName(layout.lightConfiguration);
    auto* page = new DeviceHolderPage(std::move(device));
    page->setProperty(kEntryRowProperty, QVariant::fromValue<qulonglong>(entryRow));
    pages->addWidget(page);
    return {page->Device(), page};
}

void ShowDevicePage(CMainWnd& window, size_t entryRow) {
    const DeviceObject object = GetDeviceObject(window, entryRow);
    if (QStackedWidget* pages = DeviceSwitch(window); pages && object.page) pages->setCurrentWidget(object.page);
}

}  // namespace nx
