// The settings window: the language list (its own subsystem fills it), the
// start with the session (the autostart entry's presence) and the update list. As soon as the window is initialised a worker thread asks
// the update service about each product handed over, one request after
// another; every change it brings (rows, overall status) is handed to the UI
// thread, which alone touches the controls. Closing the window cancels a
// request that is waiting and joins the worker.
#pragma once

#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/WindowImplBase.h"
#include "update/HttpClient.h"
#include "update/UpdateCheck.h"

namespace nx {

class CMainWnd;
namespace update {
class CUpdateInfoListItemUI;
}

class CSetWnd : public ui::WindowImplBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 630;
    static constexpr int kHeight = 500;

    CSetWnd();
    ~CSetWnd() override;

    QString WindowClassName() const override { return QStringLiteral("SetWnd"); }
    QString SkinFile() override { return QStringLiteral("XML/setwnd.xml"); }
    void InitWindow() override;
    void Notify(ui::TNotifyUI& msg) override;
    ui::LRESULT OnCustomMessage(ui::UINT uMsg, ui::WPARAM wParam, ui::LPARAM lParam, bool& bHandled) override;
    ui::LRESULT OnClose(ui::UINT uMsg, ui::WPARAM wParam, ui::LPARAM lParam, bool& bHandled) override;
    ui::LRESULT OnSysCommand(ui::UINT uMsg, ui::WPARAM wParam, ui::LPARAM lParam, bool& bHandled) override;

    // What the main window hands over before the window runs.
    void SetDisplayScale(int scale);
    int DisplayScale() const { return scale_; }
    void SetOwnerInfo(ui::WindowImplBase* mainWindow, int languageIndex);
    void SetProductRows(std::vector<update::UpdateProductRow> rows) { rows_ = std::move(rows); }
    // Defaults: the configured service and the product folder.
    void SetServiceBaseUrl(std::string url) {
        baseUrl_ = std::move(url);
        baseUrlSet_ = true;
    }
    void SetProductFolder(std::string folder) { productFolder_ = std::move(folder); }

    // On the UI thread.
    void SetOverallStatus(int code);
    // The overall status in the language now applied.
    void ShowOverallText();
    void AddUpdateRow(const update::UpdateInfoRecord& record);
    void FillUpdateRow(const update::UpdateInfoRecord& record, size_t k);
    void EnableRows(const std::vector<bool>& enabled);
    void ConfirmUpdateSelection();
    // Cancels the request under way and waits for the worker.
    void StopWorkers();

    int OverallStatus() const { return overall_; }
    QString LastCheckText() const { return lastCheck_; }
    const std::vector<update::UpdateInfoRecord>& Records() const { return records_; }
    std::vector<update::CUpdateInfoListItemUI*> Rows() const;
    bool CheckRunning() const { return checkRunning_.load(); }

    // The option shows whether the autostart entry is there.
    void RefreshAutostart();

signals:
    // The check has set its final overall status.
    void CheckFinished();

private:
    void OnWindowInit();
    void OnAutostartChanged(bool on);
    void StartUpdateCheck();
    void OnClick(const QString& name);
    void OnRowSelectionChanged();
    void ShowUpdateButton(bool show);

    QPointer<ui::WindowImplBase> mainWindow_;
    int languageIndex_ = 0;
    int scale_ = 96;
    int overall_ = -1;
    QString lastCheck_;
    std::vector<update::UpdateProductRow> rows_;
    std::vector<update::UpdateInfoRecord> records_;
    std::string baseUrl_;
    bool baseUrlSet_ = false;
    std::string productFolder_;
    QWidget* list_ = nullptr;
    std::thread worker_;
    update::HttpCancel cancel_;
    std::atomic<bool> checkRunning_{false};
    bool initialised_ = false;
};

// The product rows for the settings window: each device row gets the
// firmware version of its device's cable command interface while its
// command channel is open; the application its own version.
std::vector<update::UpdateProductRow> SettingsProductRows(CMainWnd& window);

// Creates the settings window for the main window (not shown).
CSetWnd* CreateSetWnd(CMainWnd& window);

}  // namespace nx
