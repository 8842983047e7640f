/*
 * Runs the settings window: the autostart option, the language list, and an update check done on a
 * worker thread whose reports reach the window as queued calls on the UI thread. OnWindowInit
 * starts the check once, and HandOverSink turns each status, new row, filled row and enable list
 * into a call on the window. New rows go into the list's layout and are mirrored in records_, and
 * Rows reads them back in layout order, so a row index from the check names the same row in both.
 * The rows' check boxes decide whether the update button shows, and confirming turns checked rows
 * into rows waiting for download. Each close path, and the destructor, cancels and joins the
 * worker first.
 */
#include "app/SetWnd.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QMetaObject>
#include <QSignalBlocker>

#include "app/Autostart.h"
#include "app/DeviceList.h"
#include "app/LanguageApply.h"
#include "app/LanguageStore.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/WindowMessages.h"
#include "link/DeviceLink.h"
#include "platform/Diagnostics.h"
#include "platform/ThreadName.h"
#include "profiles/DataFolders.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"
#include "update/ui/UpdateInfoListItemUI.h"

namespace nx {

using namespace ui;
using update::CUpdateInfoListItemUI;
using update::UpdateInfoRecord;

namespace {

// Falls back to the key itself when the resource manager has no text, so a missing translation
// shows the key rather than a blank.
QString Translate(const char* key) {
    const QString id = QString::fromLatin1(key);
    const QString text = CResourceManager::GetInstance().GetText(id);
    return text.isEmpty() ? id : text;
}

// The text key of each overall status code.
const char* OverallTextKey(int code) {
    switch (code) {
        case update::kOverallChecking: return "GetUpdateInfoText";
        case update::kOverallHaveUpdate: return "HaveUpdateInfoText";
        case update::kOverallNoService: return "NoUpdateInfoText";
        case update::kOverallUpdating: return "ISUpdateINGText";
        case update::kOverallUpToDate: return "UpdateIsLastText";
        default: return nullptr;
    }
}

// The check thread's reports, handed to the window on the UI thread. A
// report that arrives after the window is gone is dropped with it.
class HandOverSink : public update::UpdateCheckSink {
public:
    // The sink is made on the worker thread's stack and uses window_ only as the target of queued
    // calls, never calling the window from the worker.
    explicit HandOverSink(CSetWnd* window) : window_(window) {}
    void SetOverallStatus(int code) override {
        Post([w = window_, code] { w->SetOverallStatus(code); });
    }
    void AddUpdateRow(const UpdateInfoRecord& record) override {
        // The record is captured by value, because the UI thread runs the call later, after the
        // worker may have changed or dropped its own copy.
        Post([w = window_, record] { w->AddUpdateRow(record); });
    }
    void FillUpdateRow(const UpdateInfoRecord& record, size_t k) override {
        Post([w = window_, record, k] { w->FillUpdateRow(record, k); });
    }
    void EnableRows(const std::vector<bool>& enabled) override {
        Post([w = window_, enabled] { w->EnableRows(enabled); });
    }

private:
    template <typename F>
    void Post(F f) {
        // Qt::QueuedConnection runs the functor from window_'s event loop on that object's thread,
        // with window_ as the context object.
        QMetaObject::invokeMethod(window_, std::move(f), Qt::QueuedConnection);
    }
    CSetWnd* window_;
};

}  // namespace

CSetWnd::CSetWnd() = default;

// The worker's lambda holds this, so it is cancelled and joined before the members it uses are
// destroyed.
CSetWnd::~CSetWnd() { StopWorkers(); }

void CSetWnd::InitWindow() {
    list_ = pm_.FindControl(QStringLiteral("device_update_list_info"));
    // list_ is looked up once here; while it is null, AddUpdateRow keeps no rows and Rows returns
    // none.
    CResourceManager::GetInstance().ReloadText(pm_.GetRoot());
    RefreshAutostart();
}

void CSetWnd::RefreshAutostart() {
    auto* option = pm_.FindControl<QAbstractButton>(QStringLiteral("autostart_check"));
    if (!option) return;
    // The blocker keeps this programmatic setChecked from reporting back as a user change to
    // OnAutostartChanged.
    const QSignalBlocker quiet(option);
    option->setChecked(autostart::IsEnabled(autostart::EntryPath()));
}

void CSetWnd::OnAutostartChanged(bool on) {
    const std::string path = autostart::EntryPath();
    // The box is re-read from the system either way, so after a failed enable or disable it shows
    // the real state.
    const bool done = on ? autostart::Enable(path, autostart::RunningProgram()) : autostart::Disable(path);
    RefreshAutostart();
    if (!done)
        ShowMessageBox(this, QString(), QStringLiteral("autostart_failed_text"), scale_, true, kMessageNotice);
}

void CSetWnd::SetDisplayScale(int scale) {
    // A scale the skin has no resources for falls back to 96; a scale equal to the current one
    // skips the rescale.
    if (!ui::CPaintManagerUI::IsSkinDPI(scale)) {
        DebugLine("SET_WND DPI SET ERROR");
        scale = 96;
    }
    if (scale == scale_) return;
    scale_ = scale;
    Scale(scale);
}

void CSetWnd::SetOwnerInfo(WindowImplBase* mainWindow, int languageIndex) {
    mainWindow_ = mainWindow;
    languageIndex_ = languageIndex;
    // The language list, in the list file's order, on the current language.
    if (auto* list = pm_.FindControl<QComboBox>(QStringLiteral("Language_combox_info"))) {
        // With signals blocked, clearing and refilling the list sends no itemselect, which would
        // otherwise ask the main window to apply a language.
        const QSignalBlocker quiet(list);
        list->clear();
        for (const language::LanguageEntry& entry : language::ReadLanguageList(language::LanguageConfigPath()))
            list->addItem(QString::fromStdString(entry.name));
        list->setCurrentIndex(languageIndex);
    }
}

void CSetWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == QLatin1String("windowinit")) {
        OnWindowInit();
    } else if (msg.sType == QLatin1String("click")) {
        OnClick(msg.senderName.toLower());
    } else if (msg.sType == QLatin1String("itemselect") && msg.senderName == QLatin1String("Language_combox_info")) {
        // The main window applies the language and tells this window.
        languageIndex_ = int(msg.wParam);
        if (mainWindow_) mainWindow_->SendMessage(UM_LANGUAGE_APPLIED, msg.wParam, 0);
    } else if (msg.sType == QLatin1String("selectchanged") && msg.senderName == QLatin1String("check_name_select")) {
        OnRowSelectionChanged();
    } else if (msg.sType == QLatin1String("selectchanged") && msg.senderName == QLatin1String("autostart_check")) {
        OnAutostartChanged(msg.wParam != 0);
    }
}

void CSetWnd::OnWindowInit() {
    // The flag keeps a repeated windowinit from starting a second check or reading the last-check
    // text again.
    if (initialised_) return;
    initialised_ = true;
    // Values set before the window opened are kept: a non-empty product folder, and the base URL
    // when baseUrlSet_ says one was given.
    if (productFolder_.empty()) productFolder_ = ProductFolder();
    if (!baseUrlSet_) baseUrl_ = update::UpdateServiceBaseUrl();
    lastCheck_ = QString::fromStdString(update::ReadLastCheckText(productFolder_, update::TodayCheckDate()));
    StartUpdateCheck();
}

void CSetWnd::StartUpdateCheck() {
    // A joinable thread blocks a second start, even when it has already finished; assigning to a
    // joinable std::thread would call std::terminate.
    if (worker_.joinable()) return;
    checkRunning_ = true;
    // rows_ and baseUrl_ are copied into the lambda, so the thread reads neither member while the
    // UI thread runs; cancel_ and checkRunning_ are shared with it.
    worker_ = std::thread([this, rows = rows_, url = baseUrl_] {
        SetCurrentThreadName("nx-update");
        HandOverSink sink(this);
        update::RunUpdateCheck(url, rows, sink, &cancel_);
        checkRunning_ = false;
    });
}

void CSetWnd::StopWorkers() {
    // Cancel is signalled before the join, so the join waits only until the check sees it.
    cancel_.Cancel();
    if (worker_.joinable()) worker_.join();
}

void CSetWnd::SetOverallStatus(int code) {
    // overall_ is stored even for a code with no text key; ShowOverallText then shows nothing for
    // it after a language change.
    overall_ = code;
    const char* key = OverallTextKey(code);
    if (!key) return;
    QWidget* ring = pm_.FindControl(QStringLiteral("update_status_ring"));
    QWidget* image = pm_.FindControl(QStringLiteral("update_status_image"));
    ui::SetVisible(ring, code == update::kOverallChecking);
    // The tick says "up to date" and nothing else.
    ui::SetVisible(image, code == update::kOverallUpToDate);
    ShowOverallText();
    // Only the up-to-date status clears the main window's settings badge.
    if (code == update::kOverallUpToDate && mainWindow_) mainWindow_->SendMessage(UM_CLEAR_SETTINGS_BADGE, 0, 0);
    // Every status other than checking counts as the end of the check for CheckFinished listeners.
    if (code != update::kOverallChecking) emit CheckFinished();
}

void CSetWnd::ShowOverallText() {
    const char* key = OverallTextKey(overall_);
    if (!key) return;
    QWidget* text = pm_.FindControl(QStringLiteral("Update_Status_text"));
    // Only the up-to-date line has lastCheck_ appended, the text read once at window init.
    ui::SetText(text, overall_ == update::kOverallUpToDate ? Translate(key) + lastCheck_ : Translate(key));
}

void CSetWnd::AddUpdateRow(const UpdateInfoRecord& record) {
    auto* row = new CUpdateInfoListItemUI;
    // A row that cannot be placed or built is deleted, and records_ then gets no entry for it.
    if (!list_ || !row->Build(&pm_)) {
        delete row;
        return;
    }
    row->setFixedHeight(pm_.Scale(CUpdateInfoListItemUI::kRowHeight));
    row->SetName(QString::fromStdString(record.name));
    row->SetNewVersionText(QString::fromStdString(record.newVersionText));
    row->SetInstalledText(QString::fromStdString(record.installedText));
    row->SetUpdateStatus(record.status);
    SetUserData(row, QString::fromStdString(record.path));
    row->SetCheckEnabled(false);
    // Before the stretch that closes the list.
    if (auto* box = qobject_cast<QBoxLayout*>(list_->layout()))
        box->insertWidget(std::max(0, box->count() - 1), row);
    records_.push_back(record);
}

void CSetWnd::FillUpdateRow(const UpdateInfoRecord& record, size_t k) {
    const auto rows = Rows();
    // k indexes the rows in layout order; a k with no row is dropped.
    if (k >= rows.size()) return;
    CUpdateInfoListItemUI* row = rows[k];
    row->SetName(QString::fromStdString(record.name));
    row->SetInstalledText(QString::fromStdString(record.installedText));
    // An up-to-date row shows no new version.
    row->SetNewVersionText(record.status == update::kRowUpToDate ? QString()
                                                                 : QString::fromStdString(record.newVersionText));
    row->SetUpdateStatus(record.status);
    SetUserData(row, QString::fromStdString(record.path));
    row->SetCheckEnabled(false);
    if (k < records_.size()) records_[k] = record;
    // Each filled row writes today's date as the date of the last check.
    update::WriteLastCheckDate(productFolder_, update::TodayCheckDate());
}

void CSetWnd::EnableRows(const std::vector<bool>& enabled) {
    const auto rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int status = rows[i]->GetUpdateStatus();
        // A row is offered when it is neither up to date nor kRowLess and enabled is true at its
        // index; an index past the end of enabled counts as true. E.g. enabled {true, false} with
        // three rows that need updates offers rows 0 and 2.
        if (status != update::kRowUpToDate && status != update::kRowLess && (i >= enabled.size() || enabled[i])) {
            rows[i]->SetCheckEnabled(true);
            rows[i]->SetChecked(true, true);
            ShowUpdateButton(true);
        } else {
            rows[i]->SetCheckEnabled(false);
        }
    }
}

// Layout items that are not rows, such as the closing stretch, are skipped.
std::vector<CUpdateInfoListItemUI*> CSetWnd::Rows() const {
    std::vector<CUpdateInfoListItemUI*> rows;
    auto* box = list_ ? qobject_cast<QBoxLayout*>(list_->layout()) : nullptr;
    if (!box) return rows;
    for (int i = 0; i < box->count(); ++i)
        if (auto* row = qobject_cast<CUpdateInfoListItemUI*>(box->itemAt(i)->widget())) rows.push_back(row);
    return rows;
}

void CSetWnd::ShowUpdateButton(bool show) {
    QWidget* button = pm_.FindControl(QStringLiteral("update_fw_and_ap"));
    ui::SetEnabled(button, show);
    ui::SetVisible(button, show);
}

void CSetWnd::OnRowSelectionChanged() {
    bool any = false;
    // The update button shows while at least one row is checked.
    for (CUpdateInfoListItemUI* row : Rows()) any = any || row->IsChecked();
    ShowUpdateButton(any);
}

void CSetWnd::ConfirmUpdateSelection() {
    for (CUpdateInfoListItemUI* row : Rows()) {
        const int status = row->GetUpdateStatus();
        // Only rows that need an update change: checked ones wait for their download, and
        // unchecked ones lose their check box.
        if (status != update::kRowNeedUpdate && status != update::kRowNeedUpdate2) continue;
        if (row->IsChecked())
            row->SetUpdateStatus(update::kRowDownloadWait);
        else
            row->SetCheckEnabled(false);
    }
}

void CSetWnd::OnClick(const QString& name) {
    if (name == QLatin1String("closebtn") || name == QLatin1String("laterbtn")) {
        StopWorkers();
        // The worker is stopped before the window closes, so no queued report targets a closing
        // window.
        Close(IDOK);
    } else if (name == QLatin1String("minbtn")) {
        HandleMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == QLatin1String("maxbtn")) {
        HandleMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == QLatin1String("restorebtn")) {
        HandleMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (name == QLatin1String("set_in_update_wnd_btn")) {
        ui::SetVisible(pm_.FindControl(QStringLiteral("update_tishi_layout")), false);
        // Hides the tip layout and grows the window to its full scaled size.
        resize(pm_.Scale(kWidth), pm_.Scale(kHeight));
    } else if (name == QLatin1String("update_fw_and_ap")) {
        SelectItem(pm_.FindControl(QStringLiteral("get_update_tab_layout")), 1);
    } else if (name == QLatin1String("update_ok_btn")) {
        ConfirmUpdateSelection();
        // Once rows are confirmed the update button stays disabled, and the list goes back to its
        // first tab.
        ui::SetEnabled(pm_.FindControl(QStringLiteral("update_fw_and_ap")), false);
        SelectItem(pm_.FindControl(QStringLiteral("get_update_tab_layout")), 0);
    }
}

LRESULT CSetWnd::OnCustomMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    if (uMsg == UM_LANGUAGE_APPLIED) {
        bHandled = true;
        // Texts from the skin are reloaded first; the texts the window put together itself are
        // then rebuilt by hand.
        CResourceManager::GetInstance().ReloadText(pm_.GetRoot());
        // The texts this window composed: the overall status and each row's.
        ShowOverallText();
        for (CUpdateInfoListItemUI* row : Rows()) row->RetranslateStatus();
        update();
    }
    return 0;
}

// The window always closes: nothing in this program moves a confirmed row
// on, so a row waiting for its download must not keep the window open.
LRESULT CSetWnd::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
    StopWorkers();
    // Leaving bHandled false lets the base window go on with the close after the worker is
    // stopped.
    bHandled = false;
    return 0;
}

LRESULT CSetWnd::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
    bHandled = false;
    // The low four bits of an SC_ command are used by the system, so they are masked off before
    // comparing.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        StopWorkers();
        bHandled = true;
        // The system close reports IDCANCEL, while the close and later buttons report IDOK.
        Close(IDCANCEL);
        return 0;
    }
    if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_RESTORE) {
        const bool maximised = (wParam & 0xFFF0) == SC_MAXIMIZE;
        // The max and restore buttons swap, so only the one that applies shows.
        ui::SetVisible(pm_.FindControl(QStringLiteral("maxbtn")), !maximised);
        ui::SetVisible(pm_.FindControl(QStringLiteral("restorebtn")), maximised);
    }
    return 0;
}

std::vector<update::UpdateProductRow> SettingsProductRows(CMainWnd& window) {
    DeviceList& list = DeviceList::Of(window);
    // The first entry of the kind that has a link decides the version: 0 when its command link is
    // closed, and 0 when no entry matches.
    auto versionOfKind = [&list](uint16_t kind) -> int {
        for (DeviceEntry& entry : list.Entries()) {
            if (entry.kind != kind || !entry.link) continue;
            if (!entry.link->CommandLinkOpen()) return 0;
            return entry.link->CommandChannel().EndpointA().Attributes().versionNumber;
        }
        return 0;
    };
    return update::ProductRowsToCheck(versionOfKind, update::ReadInstalledAppVersion());
}

CSetWnd* CreateSetWnd(CMainWnd& window) {
    auto* settings = new CSetWnd;
    // A window that fails to create is deleted, and the caller gets null.
    if (!settings->Create(&window, QStringLiteral("SetWnd"), 0, 0, CSetWnd::kWidth, CSetWnd::kHeight, true)) {
        delete settings;
        return nullptr;
    }
    settings->SetDisplayScale(window.DisplayScale());
    // A negative language index selects the first language in the list.
    settings->SetOwnerInfo(&window, window.LanguageIndex() < 0 ? 0 : window.LanguageIndex());
    settings->SetProductRows(SettingsProductRows(window));
    return settings;
}

}  // namespace nx
