// The recoil pattern panel of the mouse page: four guns, 30 bullets each;
// the user edits one bullet at a time (horizontal and vertical move, delay)
// and every edit that loses the focus rewrites the gun's pattern file at
// once. The pattern files live in the mouse's user folder and are restored
// from the default folder when missing or unreadable.
#pragma once

#include <QFrame>
#include <QString>
#include <string>

#include "panels/RecoilPatterns.h"
#include "profiles/JsonFileStore.h"

class QAbstractButton;
class QLineEdit;
class QLabel;
class QStackedWidget;

namespace nx::panels {

class CShootControlUI : public QFrame {
    Q_OBJECT
public:
    explicit CShootControlUI(QWidget* parent = nullptr);

    void SetUserFolder(const std::string& folder) { userFolder_ = folder; }
    void SetDefaultFolder(const std::string& folder) { defaultFolder_ = folder; }
    // Builds the controls and restores every pattern file that is missing.
    void InitShootPanel();
    void SelectGun(int gun);
    void SelectBullet(int bullet);
    void ShowBullet();
    void UpdateDirectionText(bool horizontal);
    void SaveBullet();
    void ResetGun(int gun);
    void ImportGunFile(const QString& path);
    void ExportGunFile(const QString& path) const;

    int CurrentGun() const { return gun_; }
    int CurrentBullet() const { return bullet_; }
    std::string GunFilePath(int gun) const;
    QWidget* Control(const char* name) const;
    QWidget* Control(const QString& name) const;
signals:
    // "Write to mouse": the four patterns to the device.
    void writeRequested();
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString Text(const char* id) const;
    // The panel's own controls act on the panel; only the write leaves it.
    void ConnectControls();
    QString ChooseFile(bool save);
    void CopyText(const std::string& from, const std::string& to) const;

    std::string userFolder_;
    std::string defaultFolder_;
    int gun_ = 0;
    int bullet_ = -1;
    bool built_ = false;
    JsonFileStore store_;
    QAbstractButton* xCheck_ = nullptr;
    QAbstractButton* yCheck_ = nullptr;
    QLineEdit* xEdit_ = nullptr;
    QLineEdit* yEdit_ = nullptr;
    QLineEdit* delayEdit_ = nullptr;
    QLabel* index_ = nullptr;
    QStackedWidget* pictures_ = nullptr;
};

}  // namespace nx::panels
