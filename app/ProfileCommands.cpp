#include "app/ProfileCommands.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#include "app/DeviceList.h"
#include "app/DeviceWrites.h"
#include "app/DevicePages.h"
#include "app/AudioLighting.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/PanelControllers.h"
#include "app/WindowMessages.h"
#include "devices/NadrelUSBDevice.h"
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

// A page's device and its profile control.
struct Current {
    devices::CNadrelUSBDevice* device = nullptr;
    CDeviceProfileUI* panel = nullptr;
    explicit operator bool() const { return device && panel; }
};

Current Of(pages::CDevicePageUI* page) {
    if (!page) return {};
    return {page->Device(), page->ProfilePanel()};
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
    if (!device.Has(Capability::kKeys)) return;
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

void ReloadDevice(CMainWnd& window, devices::CNadrelUSBDevice& device, CDeviceProfileUI& panel) {
    const QString id = panel.GetCurrentProfileId();
    // The store gives every current entry an identifier; without one the
    // device keeps what it has rather than save under no name.
    if (id.isEmpty()) return;
    // A change still owed to the profile being left is saved under its name.
    FlushPanelSaves(window);
    device.SetProfileName(id.toStdString());
    static_cast<void>(device.LoadProfile());
    device.RefreshPanels();
    WriteLoadedProfile(window, device);
}

namespace {

// The profile control's buttons, its fold button and its list, made with
// each page.
class ProfileController : public QObject {
  public:
    static constexpr int kListSettleMs = 400;

    ProfileController(CMainWnd& window, pages::CDevicePageUI& page, CDeviceProfileUI& panel)
        : QObject(&panel), window_(window), page_(&page) {
        auto clicked = [this, &panel](const char* name, auto action) {
            if (auto* b = panel.findChild<QAbstractButton*>(QLatin1String(name)))
                connect(b, &QAbstractButton::clicked, this, [this, action] {
                    if (const Current c = Of(page_)) action(c);
                });
        };
        clicked("device_add_btn", [this](const Current& c) {
            if (c.panel->AddProfile()) SwitchToNewest(window_, c);
        });
        clicked("device_sub_btn", [this](const Current& c) {
            // The last profile is never deleted: nothing to ask then.
            if (c.panel->GetProfileCount() < 2 || !ConfirmDelete(window_, *c.panel)) return;
            if (c.panel->DeleteProfile()) {
                c.panel->SelectProfile(c.panel->GetCurrentIndex());
                ReloadDevice(window_, *c.device, *c.panel);
            }
        });
        clicked("device_copy_btn", [this](const Current& c) {
            if (c.panel->CopyProfile()) SwitchToNewest(window_, c);
        });
        clicked("device_import_btn", [this](const Current& c) { Import(window_, *c.panel); });
        clicked("device_export_btn", [this](const Current& c) { Export(window_, *c.panel); });
        clicked("device_reset_btn", [this](const Current& c) { Reset(window_, c); });
        clicked("device_profile_edit_save_btn", [this](const Current& c) { Rename(window_, *c.panel); });
        clicked("profile_fun_spread_btn", [](const Current& c) { c.panel->ToggleProfileMenu(); });
        // A choice in the list is taken once the list settled (the arrow
        // keys pass many); nothing is taken while the system sleeps.
        settle_.setSingleShot(true);
        settle_.setInterval(kListSettleMs);
        connect(&settle_, &QTimer::timeout, this, [this] {
            if (g_systemAwake.load()) ApplySelected();
        });
        if (QComboBox* list = panel.Combo())
            connect(list, &QComboBox::currentIndexChanged, this, [this] { settle_.start(); });
    }

  private:
    void ApplySelected() {
        const Current c = Of(page_);
        if (!c) return;
        const int index = c.panel->GetCurrentIndex();
        if (index < 0) return;
        c.panel->SelectProfile(index);
        ReloadDevice(window_, *c.device, *c.panel);
    }

    CMainWnd& window_;
    QPointer<pages::CDevicePageUI> page_;
    QTimer settle_;
};

}  // namespace

void AttachProfileController(CMainWnd& window, pages::CDevicePageUI& page) {
    if (CDeviceProfileUI* panel = page.ProfilePanel()) new ProfileController(window, page, *panel);
}

}  // namespace nx::profile
