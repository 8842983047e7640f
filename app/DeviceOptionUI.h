// The device list entry: an option button with the device's icon, its name
// and the lighting-synchronisation toggle. The entry binds its option to a
// page of the device switch. Its device's life (connection, re-reads, power
// status, the wireless online check and their timers) is the device's
// session (devices/DeviceSession.h), which runs on the device's own thread;
// the entry starts the session's timers and is shown or hidden as the
// session reports, and never talks to the device itself.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "ui/UiTypes.h"
#include "ui/WindowImplBase.h"

class QAbstractButton;
class QLabel;

namespace nx {
namespace devices {
class CNadrelUSBDevice;
class DeviceSession;
}
namespace link {
class DeviceLink;
}
namespace ui {
class CPaintManagerUI;
}

class CDeviceOptionUI : public QWidget {
    Q_OBJECT
public:
    // The entry's timers, run by the device's session.
    enum : ui::UINT {
        // 1000, the light frame timer, is the device link's streaming
        // thread in this program (DeviceLink::StartLightingThread).
        kTimerConnect = 1001,
        kTimerReread = 1002,
        kTimerDevice1003 = 1003,
        kTimerDevice1004 = 1004,
        kTimerPowerStatus = 1005,
        kTimerOnlineCheck = 1007,
    };
    CDeviceOptionUI();
    ~CDeviceOptionUI() override;

    QString GetClass() const { return QStringLiteral("DeviceOption"); }

    // Builds the entry's controls from its layout with the window's paint
    // manager (their notifications go to the window). False when the layout
    // cannot be built or lacks "device_select".
    bool Build(ui::CPaintManagerUI& manager, const QString& layout);

    void SetDeviceKind(int kind, int subKind);
    int Kind() const { return kind_; }
    int SubKind() const { return subKind_; }
    // Image family and name text id chosen by SetDeviceKind.
    QString NormalImage() const { return normalImage_; }
    QString SelectedImage() const { return selectedImage_; }
    QString NameTextId() const { return nameTextId_; }

    void SetSynchroVisible(bool visible);
    void SetSynchroSelected(bool selected);
    bool IsSynchroSelected() const;

    // The state of "device_select"; selecting notifies "selectchanged".
    void Select(bool selected);
    bool IsSelected() const;

    // Selecting the option shows page index of the named tab layout.
    void BindPage(const QString& tabLayoutName, int index);
    QString BoundPageName() const { return pageName_; }
    int BoundPageIndex() const { return pageIndex_; }
    // A second switch control; index < 0 leaves the stored index.
    void SetPageSwitch(const QString& name, int index);
    QString PageSwitchName() const { return switchName_; }
    int PageSwitchIndex() const { return switchIndex_; }

    void SetGroup(const QString& group);
    void SetName(const QString& text);
    QString Name() const;

    // The device, its links and its session.
    void SetDevice(devices::CNadrelUSBDevice* device, link::DeviceLink* link, devices::DeviceSession* session);
    devices::CNadrelUSBDevice* Device() const { return device_; }
    link::DeviceLink* Link() const { return link_; }
    devices::DeviceSession* Session() const { return session_; }
    // The picture of the device page (its LED buttons show every frame).
    void SetPicture(QWidget* picture) { picture_ = picture; }
    QWidget* Picture() const { return picture_; }
    void SetPage(QWidget* page) { page_ = page; }
    QWidget* Page() const { return page_; }

    // The stored visible flag; the entry is shown or hidden with it.
    void SetVisible(bool visible);
    bool IsVisibleFlag() const { return visible_; }

    // Sends "selectchanged" for the entry, as after the toolkit's activation.
    void Activate();

    QAbstractButton* SelectOption() const { return select_; }
    QAbstractButton* SynchroOption() const { return synchro_; }

    // Starts (or restarts) one of the entry's timers: each fires once, on
    // the device's thread, and is started again by its handler where it
    // repeats.
    void SetEntryTimer(ui::UINT id, int elapseMs);
    void KillEntryTimer(ui::UINT id);
    bool HasEntryTimer(ui::UINT id) const;

private:
    void ApplyImages();

    ui::CPaintManagerUI* manager_ = nullptr;
    QWidget* content_ = nullptr;
    QAbstractButton* select_ = nullptr;
    QAbstractButton* synchro_ = nullptr;
    QLabel* name_ = nullptr;
    QPointer<QWidget> picture_;
    QPointer<QWidget> page_;
    devices::CNadrelUSBDevice* device_ = nullptr;
    link::DeviceLink* link_ = nullptr;
    devices::DeviceSession* session_ = nullptr;
    int kind_ = 0;
    int subKind_ = 0;
    QString normalImage_ = QStringLiteral("common/device_ico/unknow_device_normal.png");
    QString selectedImage_ = QStringLiteral("common/device_ico/unknow_device_selected.png");
    QString synchroNormalImage_ = QStringLiteral("common/device_ico/unknow_device_synchro_normal.png");
    QString synchroSelectedImage_ = QStringLiteral("common/device_ico/unknow_device_synchro_selected.png");
    QString nameTextId_;
    QString pageName_;
    int pageIndex_ = -1;
    QString switchName_;
    int switchIndex_ = -1;
    bool visible_ = true;
};

}  // namespace nx
