// The device list entry and the power indicator on their own: the images of
// each device kind and what a power status shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>

#include "app/DeviceOptionUI.h"
#include "app/MpDevicePowerUI.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx {
namespace {

class DeviceListControls : public ::testing::Test {
protected:
    // Runs once for the suite, before any test builds a control, so that every Build call can
    // resolve its XML path under the directory the NXRB31_SKIN_DIR macro names.
    static void SetUpTestSuite() { ui::CPaintManagerUI::SetResourcePath(QStringLiteral(NXRB31_SKIN_DIR)); }
    // Google Test makes a new fixture for each test, so each test builds its controls against its
    // own paint manager.
    ui::CPaintManagerUI pm_;
};

TEST_F(DeviceListControls, EntryImagesFollowTheDeviceKind) {
    CDeviceOptionUI entry;
    ASSERT_TRUE(entry.Build(pm_, QStringLiteral("XML/CustomControlXML/DeviceOption.xml")));
    // A freshly built entry that has been given no kind shows the unknown-device picture.
    EXPECT_EQ(entry.NormalImage(), QStringLiteral("common/device_ico/unknow_device_normal.png"));
    struct Case {
        int kind, subKind;
        const char* normal;
        const char* textId;
    };
    // Kind 3 is the only kind here whose picture depends on the sub-kind: 1 and 7 give the soft
    // picture, 0 the hard one. Kind 9 matches no listed kind and falls back to the unknown picture
    // and text.
    const Case cases[] = {
        {1, 0, "common/device_ico/kb_device_normal.png", "kb_device_name_text"},
        {2, 0, "common/device_ico/ms_device_normal.png", "ms_device_name_text"},
        {3, 1, "common/device_ico/soft_mp_device_normal.png", "soft_mp_device_name_text"},
        {3, 7, "common/device_ico/soft_mp_device_normal.png", "soft_mp_device_name_text"},  // kept
        {3, 0, "common/device_ico/hard_mp_device_normal.png", "hard_mp_device_name_text"},
        {7, 0, "common/device_ico/hd_device_normal.png", "hd_device_name_text"},
        {5, 0, "common/device_ico/hub_device_normal.png", "hub_device_name_text"},
        {9, 0, "common/device_ico/unknow_device_normal.png", "unknow_device_name_text"},
    };
    // The same entry is reused across all cases, so each SetDeviceKind must replace both the
    // picture and the text id that the previous case left.
    for (const Case& c : cases) {
        entry.SetDeviceKind(c.kind, c.subKind);
        EXPECT_EQ(entry.NormalImage(), QString::fromLatin1(c.normal)) << c.kind << "/" << c.subKind;
        EXPECT_EQ(entry.NameTextId(), QString::fromLatin1(c.textId)) << c.kind << "/" << c.subKind;
    }
    // The synchronised pair while "synchro_device_select" is selected.
    entry.SetDeviceKind(1, 0);
    // The synchronised pictures only take effect while the synchro option is both visible and
    // selected. Here they are built from the current kind, the keyboard.
    entry.SetSynchroVisible(true);
    entry.SetSynchroSelected(true);
    EXPECT_EQ(entry.SelectOption()->property("normalimage").toString(),
              QStringLiteral("common/device_ico/kb_device_synchro_normal.png"));
    EXPECT_EQ(entry.SelectOption()->property("selectedimage").toString(),
              QStringLiteral("common/device_ico/kb_device_synchro_selected.png"));
    // Clearing the selection puts the plain picture for the kind back on the select option.
    entry.SetSynchroSelected(false);
    EXPECT_EQ(entry.SelectOption()->property("normalimage").toString(),
              QStringLiteral("common/device_ico/kb_device_normal.png"));
}

TEST_F(DeviceListControls, EntryShowsTheLanguagesKindNameOverTheModelName) {
    CDeviceOptionUI entry;
    ASSERT_TRUE(entry.Build(pm_, QStringLiteral("XML/CustomControlXML/DeviceOption.xml")));
    ui::CResourceManager& resources = ui::CResourceManager::GetInstance();
    // Clears any language a previous test loaded, so the first SetName sees no language at all.
    resources.ResetLanguage();
    entry.SetDeviceKind(7, 0);
    entry.SetName(QStringLiteral("HD"));  // no language loaded: the model name
    EXPECT_EQ(entry.Name(), QStringLiteral("HD"));
    ASSERT_TRUE(resources.LoadLanguage(QStringLiteral("lan_en.xml")));
    // SetName is called again after the load, so the name is resolved against the loaded language.
    entry.SetName(QStringLiteral("HD"));
    EXPECT_EQ(entry.Name(), resources.GetText(QStringLiteral("hd_device_name_text")));
    EXPECT_NE(entry.Name(), QStringLiteral("HD"));
    // Leaves no language loaded for the tests that follow.
    resources.ResetLanguage();
}

TEST_F(DeviceListControls, PowerStatusShowsBatteryChargeWirelessAndPhone) {
    struct Case {
        int kind;
        std::vector<uint8_t> status;
        int bar;
        const char* value;
        bool logo;
        bool statusShown;
        const char* statusImage;
        const char* phone;  // mouse pad only
    };
    // In these cases byte 0 is the percentage and the bar shows 100 minus it (57% gives 43). Byte
    // 1 picks the picture: 2 plain, 1 charging, 0 full. Byte 3 shows the wireless logo, byte 4 is
    // the low flag, and byte 5 is the phone type for kind 3.
    const Case cases[] = {
        {2, {57, 2, 0, 0, 0, 0}, 43, "57%", false, true, "file='power/power.png'", nullptr},
        // Charging shows on the receiver link too.
        {2, {80, 1, 0, 1, 0, 0}, 20, "80%", true, true, "file='power/wuxian_powering.png'", nullptr},
        // The device's low-battery flag: the low picture; charging lifts it.
        {2, {10, 2, 0, 0, 1, 0}, 90, "10%", false, true, "file='power/power_low.png'", nullptr},
        {2, {10, 1, 0, 0, 1, 0}, 90, "10%", false, true, "file='power/powering.png'", nullptr},
        {2, {80, 1, 0, 0, 0, 0}, 20, "80%", false, true, "file='power/powering.png'", nullptr},
        {2, {100, 0, 0, 1, 0, 0}, 0, "100%", true, true, "file='power/powered.png'", nullptr},
        {3, {0, 2, 0, 0, 0, 2}, 100, "0%", false, true, "file='power/power.png'", "Phone_type_samsung"},
        {3, {0, 2, 0, 0, 0, 9}, 100, "0%", false, true, "file='power/power.png'", "Phone_type_no_device"},
        // Short blocks read as zero-filled.
        {3, {33}, 67, "33%", false, true, "file='power/powered.png'", "Phone_type_no_device"},
    };
    for (const Case& c : cases) {
        // A fresh control for each case, so no picture, flag or phone text carries over from the
        // case before.
        CMpDevicePowerUI power;
        ASSERT_TRUE(power.Build(pm_, QStringLiteral("XML/CustomControlXML/MpDevicePower.xml")));
        power.SetKind(c.kind, 0);
        power.UpdatePowerStatus(c.status.data(), c.status.size());
        // Labels failures with the kind and percentage. Every case has at least one byte, so
        // status[0] exists.
        const std::string at = std::to_string(c.kind) + "/" + std::to_string(c.status[0]);
        EXPECT_EQ(ui::GetValue(power.findChild<QProgressBar*>("device_Power_progress")), c.bar) << at;
        EXPECT_EQ(ui::GetText(power.findChild<QLabel*>("device_power_value")), QString::fromLatin1(c.value)) << at;
        EXPECT_EQ(ui::IsVisible(power.findChild<QLabel*>("device_wuxian_logo")), c.logo) << at;
        QWidget* status = power.findChild<QLabel*>("device_power_status");
        EXPECT_EQ(ui::IsVisible(status), c.statusShown) << at;
        EXPECT_EQ(status->property("bkimage").toString(), QString::fromLatin1(c.statusImage)) << at;
        // The bar turns to the warning colour with the low picture.
        EXPECT_EQ(power.findChild<QProgressBar*>("device_Power_progress")->property("low").toBool(),
                  QString::fromLatin1(c.statusImage).contains(QLatin1String("power_low")))
            << at;
        // Only the mouse-pad cases name a phone type; the others skip this check.
        if (c.phone)
            EXPECT_EQ(power.findChild<QLabel*>("device_phone_type")->property("phonetext").toString(),
                      QString::fromLatin1(c.phone))
                << at;
    }
    // More than 64 bytes: only the first 64 are read.
    std::vector<uint8_t> longBlock(200, 0);
    // Only byte 0 is set, so the block reads as 12% with every other field zero.
    longBlock[0] = 12;
    CMpDevicePowerUI power;
    ASSERT_TRUE(power.Build(pm_, QStringLiteral("XML/CustomControlXML/MpDevicePower.xml")));
    power.UpdatePowerStatus(longBlock.data(), longBlock.size());
    EXPECT_EQ(ui::GetText(power.findChild<QLabel*>("device_power_value")), QStringLiteral("12%"));
}

}  // namespace
}  // namespace nx
