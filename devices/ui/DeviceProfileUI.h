// The profile control of a device page: the named profiles of the device
// kind (ProfileList.ini in the kind's folder) in a combo box with a name
// edit, the profile operations, and the page's row of option tabs, of which
// it shows those that fit the kind. The list itself is ProfileListStore; this
// control keeps the combo box and the name edit in step with it.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "profiles/ProfileList.h"

class QComboBox;

namespace nx::pages {

class CDeviceProfileUI : public QWidget {
    Q_OBJECT
public:
    // The option tabs, in SelectTab's numbering (1..8).
    static constexpr std::array<const char*, 8> kTabNames = {
        "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
        "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};

    CDeviceProfileUI();

    // Set by the page before Initialise.
    void SetDeviceKind(int kind) { store_.SetDeviceKind(kind); }
    void SetPaths(const QString& deviceFolder, const QString& defaultProfilePath);
    // Where the option tabs are found (the page); the top of the control's
    // parents when not set.
    void SetTabScope(QWidget* scope) { tabScope_ = scope; }

    // Reads the list (the first start makes "profile1"), fills the combo box,
    // selects the remembered entry and sets the tabs' visibility.
    void Initialise();
    void SelectProfile(int index);
    int GetCurrentIndex();
    QString GetCurrentProfileId() const;
    int GetProfileCount();
    QString GetProfileFilePath(int index) const;

    // Each does nothing without the combo box; true when something changed.
    bool AddProfile();
    bool DeleteProfile();
    bool CopyProfile();
    bool ImportProfile(const QString& sourcePath);
    bool ExportProfile(const QString& targetPath);
    bool ResetProfile();
    // kRenameTaken, kRenameDone or kRenameBlank.
    int RenameProfile(const QString& newName);
    ImportCheck CheckImportFile(const QString& path) const;

    QString GetNameEditText();
    void SetNameEditText(const QString& text);
    void ToggleProfileMenu();
    // Marks option tab n (1..8) selected and the others not.
    void SelectTab(int n);

    QComboBox* Combo();
    ProfileListStore& Store() { return store_; }

private:
    QWidget* Child(const QString& name);
    QWidget* Tab(int n);
    void BuildContent();
    // The combo box shows the store's names and selection (no notification).
    void ShowList();

    ProfileListStore store_;
    QComboBox* combo_ = nullptr;
    QWidget* nameEdit_ = nullptr;
    QWidget* menu_ = nullptr;
    QWidget* tabScope_ = nullptr;
    std::array<QWidget*, 8> tabs_{};
    bool tabsLooked_ = false;
};

}  // namespace nx::pages
