// The key assignment panel of the mouse and keyboard pages: the function
// list, one page of controls per function, the captured key with its
// modifier choice, and the buttons default, apply, cancel and save. It shows
// a key's assignment and reads the user's choice back as a key code; the
// main window stores the result in the device's key list, the profile and
// the device.
#pragma once

#include <QFrame>
#include <QString>
#include <string>
#include <vector>

#include "panels/KeyPanelModel.h"
#include "profiles/ProfileRecords.h"

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QAbstractButton;
class QButtonGroup;
class QLabel;

namespace nx::panels {

class CKeySetControlUI : public QFrame {
    Q_OBJECT
public:
    CKeySetControlUI(QWidget* parent = nullptr);

    // Builds the controls (once) and looks them up.
    void InitKeyControls();
    // Keyboard (1): no DPI and no gun key functions.
    void SetDeviceKind(int kind);
    int DeviceKind() const { return kind_; }
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    QWidget* MainWindow() const { return mainWindow_; }

    void SetMacroNames(const std::vector<std::string>& names);
    void RemoveMacroItem(int index);
    void RenameMacroItem(int index, const QString& name);
    size_t MacroCount() const { return macroNames_.size(); }

    void ShowKeyAssignment(const KeyAssignment& assignment);
    void ShowDefaultAssignment();
    void ShowCurrentAssignment();
    // The captured key: stored as the current action, its name in the key
    // text; a modifier also selects its modifier choice.
    void SetCapturedKey(const KeyAction& action);
    KeyAction ReadAssignment();
    const KeyAction& CurrentAction() const { return current_; }
    const KeyAction& DefaultAction() const { return defaults_; }

    int FindFunctionItem(int function) const;
    int GetItemFunction(int item) const;
    // Selects the function item of this number and shows its page.
    void SelectFunction(int function);
    int SelectedFunction() const;
    void SetModifierChoice(int choice);
    int GetModifierChoice() const;
    void EnableButtons(bool on);
    void ShowPanel(bool on);
    // The name of the key being edited, above the function list.
    void SetKeyName(const QString& name);
    // While a macro is recorded the panel takes no input.
    void SetRecording(bool on);

    // What the controls show, as the model sees it.
    KeyPanelChoice ReadChoice() const;
    void ShowChoice(const KeyPanelChoice& choice);
    // The play-mode choice: shows the repeat count for mode 4.
    void OnPlayModeChanged();
    // Texts of the list items again (after a language change).
    void RetranslateItems();

    QWidget* Control(const char* name) const;

signals:
    // The panel opened (a key chosen) or closed.
    void panelShown(bool on);
    // The user changed the assignment (a list, a field left, a modifier,
    // default or save): the controller applies what ReadAssignment reads.
    void assignmentEdited();
    // The key field took (on) or lost the focus: the next key pressed is
    // the key to assign.
    void keyCaptureWanted(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString Text(const char* id) const;
    void FillCombo(QComboBox* combo, const std::vector<std::string>& nameKeys);
    void FillTables();
    void ConnectControls();

    bool built_ = false;
    int kind_ = 2;
    QWidget* mainWindow_ = nullptr;
    std::vector<std::string> macroNames_;
    KeyAction current_;
    KeyAction defaults_;

    QWidget* layout_ = nullptr;
    QLabel* keyName_ = nullptr;
    QComboBox* function_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QComboBox* mouseKey_ = nullptr;
    QComboBox* swingDirection_ = nullptr;
    QLineEdit* swingCount_ = nullptr;
    QLineEdit* swingDelay_ = nullptr;
    QLineEdit* swingSpeed_ = nullptr;
    QComboBox* wheelDirection_ = nullptr;
    QLineEdit* wheelCount_ = nullptr;
    QLineEdit* wheelDelay_ = nullptr;
    QLineEdit* wheelSpeed_ = nullptr;
    QComboBox* dpi_ = nullptr;
    QLineEdit* fireInterval_ = nullptr;
    QLineEdit* fireCount_ = nullptr;
    QLineEdit* keyText_ = nullptr;
    std::string keyNameKey_;
    QButtonGroup* modifiers_ = nullptr;
    QComboBox* media_ = nullptr;
    QComboBox* system_ = nullptr;
    QComboBox* macro_ = nullptr;
    QComboBox* playMode_ = nullptr;
    QWidget* cycleLayout_ = nullptr;
    QLineEdit* cycleEdit_ = nullptr;
    QComboBox* gun_ = nullptr;
    QComboBox* shortcut_ = nullptr;
    QAbstractButton* defaultButton_ = nullptr;
    QAbstractButton* saveButton_ = nullptr;
    QAbstractButton* cancelButton_ = nullptr;
    QAbstractButton* profileSaveButton_ = nullptr;
};

}  // namespace nx::panels
