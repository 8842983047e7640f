// The power indicator of a device: battery level as a bar and a percentage,
// the charge state, the wireless mark of a mouse on its receiver and, for a
// mouse pad, the kind of phone lying on it. One per device, in the main
// window's power switch.
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>

namespace nx {
namespace ui {
class CPaintManagerUI;
}

class CMpDevicePowerUI : public QWidget {
    Q_OBJECT
public:
    // The power status block: battery percent, charge state, (unused), on
    // the wireless link, (unused), phone type.
    static constexpr size_t kStatusBytes = 64;
    enum ChargeState : uint8_t { kCharged = 0, kCharging = 1, kOnBattery = 2 };

    CMpDevicePowerUI();

    QString GetClass() const { return QStringLiteral("MpDevicePower"); }

    // Builds the controls from the layout with the window's paint manager.
    // False when it cannot be built.
    bool Build(ui::CPaintManagerUI& manager, const QString& layout);

    void SetKind(int kind, int subKind) {
        kind_ = kind;
        subKind_ = subKind;
    }
    int Kind() const { return kind_; }
    int SubKind() const { return subKind_; }

    void SetPowerDisplay(bool show);
    // At most 64 bytes are taken; missing ones count as 0.
    void UpdatePowerStatus(const uint8_t* bytes, size_t length);

    // Sends "selectchanged" for the control, as after the toolkit's activation.
    void Activate();

private:
    ui::CPaintManagerUI* manager_ = nullptr;
    QWidget* layout_ = nullptr;
    QWidget* value_ = nullptr;
    QWidget* wirelessLogo_ = nullptr;
    QWidget* status_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* phoneType_ = nullptr;
    int kind_ = 0;
    int subKind_ = 0;
};

}  // namespace nx
