// The controllers of the performance pages, made with their device pages:
// the mouse's DPI stages, polling rate and pointer values, and the
// keyboard's polling rate, key repeat and lock flags. Each hears its page's
// controls and changes the device through the device's session.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

#include "panels/PanelHost.h"
#include "profiles/ProfileRecords.h"

class QAbstractButton;
class QLineEdit;

namespace nx::pages {
class CKeyboardDevicePageUI;
class CMouseDevicePageUI;
}  // namespace nx::pages

namespace nx::panels {

// The DPI a free field takes: the number typed, within the free range.
int ClampFreeDpi(const QString& text);

// The desktop's own mouse settings program for XDG_CURRENT_DESKTOP
// (colon-separated); empty when none is known.
QStringList SystemMouseSettingsCommand(const QString& desktops);

class MousePerformanceController : public QObject {
    Q_OBJECT
  public:
    // The colour picker for a stage's colour; true with the colour chosen.
    using ColourPicker = std::function<bool(uint32_t& colour)>;
    // Tells the user that a DPI typed was stored as another on the mouse's
    // scale.
    using SnapNotice = std::function<void(int typed, int stored)>;

    MousePerformanceController(pages::CMouseDevicePageUI& page, PanelHost host, ColourPicker picker,
                               SnapNotice snapped);

  private:
    void StageEnabled(int stage);
    void StageSelected(int stage, bool on);
    void StageSlid(int stage);
    void StageEdited(int stage);
    void PickStageColour(int stage);
    void PollingChosen(int rate, bool on);
    void ChangeSystem(const std::function<void(MouseSystemSettings&)>& change);
    void StoreStages(const std::vector<DpiStage>& stages);
    void FreeDpiEdited(int n);
    std::vector<DpiStage> StagesWith(int stage) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<pages::CMouseDevicePageUI> page_;
    PanelHost host_;
    ColourPicker picker_;
    SnapNotice snapped_;
    std::vector<QLineEdit*> stageEdits_;
    std::vector<QLineEdit*> freeEdits_;
};

class KeyboardPerformanceController : public QObject {
    Q_OBJECT
  public:
    KeyboardPerformanceController(pages::CKeyboardDevicePageUI& page, PanelHost host);

  private:
    void Change(const std::function<void(KeyboardSystemSettings&)>& change, bool write);

    QPointer<pages::CKeyboardDevicePageUI> page_;
    PanelHost host_;
};

}  // namespace nx::panels
