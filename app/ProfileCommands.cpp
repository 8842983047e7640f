#include "app/ProfileCommands.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "app/DeviceList.h"
#include "app/DeviceWrites.h"
#include "app/DevicePages.h"
#include "app/AudioLighting.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/ui/DeviceProfileUI.h"
#include "panels/KeyAssignmentWrite.h"
#include "platform/Diagnostics.h"

namespace nx::profile {

using pages::CDeviceProfileUI;

namespace {

QString ChooseWithDialog(CMainWnd& window, bool save, const QString& suggested) {
    const QString filter = TranslateTextId(QStringLiteral("profile_file_filter_text")) + QStringLiteral("(*.json)");
    if (save)
        // The program asks itself before a file is replaced.
        return QFileDialog::getSaveFileName(&window, TranslateTextId(QStringLiteral("profile_export_title_text")),
                                            suggested, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    return QFileDialog::getOpenFileName(&window, TranslateTextId(QStringLiteral("profile_import_title_text")),
                                        suggested, filter);
}

FileChooser g_chooser = ChooseWithDialog;

struct Current {
    devices::CNadrelUSBDevice* device = nullptr;
    CDeviceProfileUI* panel = nullptr;
    explicit operator bool() const { return device && panel; }
};

Current FindCurrent(CMainWnd& window) {
    Current out;
    out.device = CurrentDevice(window);
    if (auto* page = qobject_cast<pages::CDevicePageUI*>(FindDevicePage(window, out.device)))
        out.panel = page->ProfilePanel();
    return out;
}

int Notice(CMainWnd& window, QWidget* owner, const QString& textId) {
    return ShowMessageBox(owner, QString(), textId, window.DisplayScale(), true, kMessageNotice);
}

bool Ask(CMainWnd& window, const QString& textId) {
    return ShowMessageBox(&window, QString(), textId, window.DisplayScale(), true, kMessageQuestion) == 1;
}

// The settings, key assignments and macros of the loaded profile to the
// device, for the kinds that keep them, on the device's writer: the
// settings, then the macros and the key table (panels::PrepareKeysAndMacros),
// whose failure is told once they ran.
void WriteLoadedProfile(CMainWnd& window, devices::CNadrelUSBDevice& device) {
    if (!dynamic_cast<devices::CNadrelMouseDevice*>(&device) &&
        !dynamic_cast<devices::CNadrelKeyboardDevice*>(&device))
        return;
    writes::QueueSettings(window, device, writes::Failure::kTraceOnly);
    writes::QueueKeyWrite(window, device, panels::PrepareKeysAndMacros(device));
}

void Import(CMainWnd& window, CDeviceProfileUI& panel) {
    const QString path = g_chooser(window, false, QString());
    if (path.isEmpty()) return;
    if (panel.CheckImportFile(path) != ImportCheck::kOk || !panel.ImportProfile(path))
        Notice(window, &window, QStringLiteral("message_import_failed_text"));
}

void Export(CMainWnd& window, CDeviceProfileUI& panel) {
    const QString name = panel.Combo() ? panel.Combo()->currentText() : QString();
    QString path = g_chooser(window, true, SuggestedExportPath(name));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".json");
    if (QFileInfo::exists(path) && !Ask(window, QStringLiteral("message_export_overwrite_text"))) return;
    if (!panel.ExportProfile(path)) Notice(window, &window, QStringLiteral("message_export_failed_text"));
}

// A new or copied profile is the one the device takes at once: it is the
// last of the list.
void SwitchToNewest(CMainWnd& window, const Current& current) {
    const int count = current.panel->GetProfileCount();
    if (count <= 0) return;
    current.panel->SelectProfile(count - 1);
    ReloadDevice(window, *current.device, *current.panel);
}

// Delete asks first, naming the profile.
bool ConfirmDelete(CMainWnd& window, CDeviceProfileUI& panel) {
    const QString name = panel.Combo() ? panel.Combo()->currentText() : QString();
    QString text = TranslateTextId(QStringLiteral("message_profile_delete_text"));
    text.replace(QStringLiteral("%s"), name);
    return ShowMessageBox(&window, QString(), text, window.DisplayScale(), false, kMessageQuestion) == 1;
}

void Reset(CMainWnd& window, const Current& current) {
    if (!Ask(window, QStringLiteral("message_text_22"))) return;
    if (current.panel->ResetProfile()) {
        ReloadDevice(window, *current.device, *current.panel);
        // The audio styles go back to their defaults with the profile.
        CAudioLighting::Of(window).ResetAudioStyles();
    }
}

void Rename(CMainWnd& window, CDeviceProfileUI& panel) {
    const QString name = panel.GetNameEditText();
    if (name.isEmpty()) return;
    switch (panel.RenameProfile(name)) {
        case kRenameTaken: Notice(window, nullptr, QStringLiteral("message_text_5")); break;
        case kRenameBlank: Notice(window, nullptr, QStringLiteral("message_text_25")); break;
        default: break;
    }
}

}  // namespace

void SetFileChooser(FileChooser chooser) { g_chooser = chooser ? chooser : ChooseWithDialog; }

QString SuggestedExportPath(const QString& profileName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    QString file = profileName.trimmed();
    for (QChar& c : file)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull()) c = QLatin1Char('_');
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..")) file = QStringLiteral("profile");
    return QDir(folder).filePath(file + QStringLiteral(".json"));
}

CDeviceProfileUI* CurrentProfilePanel(CMainWnd& window) { return FindCurrent(window).panel; }

void ReloadDevice(CMainWnd& window, devices::CNadrelUSBDevice& device, CDeviceProfileUI& panel) {
    const QString id = panel.GetCurrentProfileId();
    // The store gives every current entry an identifier; without one the
    // device keeps what it has rather than save under no name.
    if (id.isEmpty()) return;
    device.SetProfileName(id.toStdString());
    static_cast<void>(device.LoadProfile());
    device.RefreshPanels();
    WriteLoadedProfile(window, device);
}

void ProfileCommand(CMainWnd& window, ui::TNotifyUI& msg, int) {
    const Current current = FindCurrent(window);
    if (!current) return;
    CDeviceProfileUI& panel = *current.panel;
    const QString& name = msg.senderName;
    auto is = [&name](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("device_add_btn")) {
        if (panel.AddProfile()) SwitchToNewest(window, current);
    } else if (is("device_sub_btn")) {
        // The last profile is never deleted: nothing to ask then.
        if (panel.GetProfileCount() < 2 || !ConfirmDelete(window, panel)) return;
        if (panel.DeleteProfile()) {
            panel.SelectProfile(panel.GetCurrentIndex());
            ReloadDevice(window, *current.device, panel);
        }
    } else if (is("device_copy_btn")) {
        if (panel.CopyProfile()) SwitchToNewest(window, current);
    } else if (is("device_import_btn")) {
        Import(window, panel);
    } else if (is("device_export_btn")) {
        Export(window, panel);
    } else if (is("device_reset_btn")) {
        Reset(window, current);
    } else if (is("device_profile_edit_save_btn")) {
        Rename(window, panel);
    }
}

void RestoreDefaults(CMainWnd& window, ui::TNotifyUI&, int) {
    const Current current = FindCurrent(window);
    if (current) Reset(window, current);
}

void ProfileListFold(CMainWnd& window, ui::TNotifyUI&, int) {
    if (CDeviceProfileUI* panel = CurrentProfilePanel(window)) panel->ToggleProfileMenu();
}

void ApplySelectedProfile(CMainWnd& window) {
    const Current current = FindCurrent(window);
    if (!current) return;
    const int index = current.panel->GetCurrentIndex();
    if (index < 0) return;
    current.panel->SelectProfile(index);
    ReloadDevice(window, *current.device, *current.panel);
}

}  // namespace nx::profile
