// The macro page of the mouse and keyboard: the macro library of the kind as
// a list of names, the selected macro's events as rows (name, direction,
// delay) in a list view over MacroRowsModel, painted by MacroRowDelegate,
// the tools that move, delete and insert rows, and the recording controls.
// The main window calls the operations; every edit is followed by Save, so
// the macro file follows the rows.
#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "panels/MacroEditorModel.h"
#include "profiles/MacroLibrary.h"

class QListView;
class QListWidget;
class QLineEdit;
class QAbstractButton;
class QTimer;

namespace nx::panels {

struct HookKeyboardRecord;
struct HookMouseRecord;
class MacroRowDelegate;
class MacroRowsModel;

// Outcome of an import.
enum class MacroImportResult { kImported, kLibraryFull, kUnreadable, kTooLarge };

class CMacroControlUI : public QFrame {
    Q_OBJECT
public:
    // An imported macro file larger than this is refused: 4000 events of
    // generous size fit many times.
    static constexpr qint64 kMaxImportBytes = 4 * 1024 * 1024;
    static constexpr int kScrollTimerMs = 50;

    explicit CMacroControlUI(QWidget* parent = nullptr);
    ~CMacroControlUI() override;

    void Build();
    void SetMacroFolder(const std::string& folder);
    void LoadMacroList();
    std::vector<std::string> GetMacroNames() const { return library_.GetMacroNames(); }
    MacroLibrary& Library() { return library_; }
    MacroEditorModel& Model() { return model_; }

    // The library's selected macro and its rows.
    void SelectMacro(int number);
    void ShowSelectedMacro();
    void CancelEdits() { ShowSelectedMacro(); }
    bool Save();

    std::string AddMacro();
    RenameMacroResult RenameMacro();
    // Deletes the selected macro (the caller asked and fixed up the keys);
    // its number, -1 without a selection.
    int DeleteMacro();
    MacroImportResult ImportMacro(const QString& path, std::string* name = nullptr);
    bool ExportMacro(const QString& path) const;

    bool MoveUp();
    bool MoveDown();
    bool MoveTop();
    bool MoveBottom();
    bool DeleteEvent();
    bool DeleteAllEvents();
    // Direction 0 left, 1 right, 2 up, 3 down, by the distance edits.
    void InsertMouseMove(int direction);
    // A row-menu entry: "left_down", "middle_click", ...; false for others.
    bool InsertMouseButton(const QString& entry);

    // Recording (the hook is the caller's).
    void StartRecording(int timeMode, uint32_t nowMs);
    void StopRecording();
    bool Recording() const { return recording_; }
    void EnableEditing(bool flag);
    void OnHookKey(int mode, uintptr_t wParam, const HookKeyboardRecord& record, uint32_t nowMs);
    void OnHookMouse(int mode, uintptr_t wParam, const HookMouseRecord& record, uint32_t nowMs);
    // Reads "macro_fixed_time_edit" (limited to 65535, written back).
    uint16_t ReadFixedDelay();
    bool FixedTimeChecked() const;

    // The row menu's entries reach this (the main window's menu route).
    void SetMenuHandler(std::function<void(const QString&)> handler) { menuHandler_ = std::move(handler); }
    void ShowRowMenu(const QPoint& global);
    // What choosing entry in the row menu does.
    void ChooseRowMenuEntry(const QString& entry) {
        if (menuHandler_) menuHandler_(entry);
    }

    QListWidget* NameList() const { return names_; }
    QListView* ActionList() const { return actions_; }
    MacroRowsModel* RowsModel() const { return rowsModel_; }
    QWidget* Control(const char* name) const;
    // The delay text row i shows.
    QString RowDelayText(int row) const;
    QString RowNameText(int row) const;
    int RowCount() const;
    void SelectRow(int row);
    // Language change: the rows' names again.
    void RetranslateRows();

signals:
    // A row's delay was edited in place and its field closed; the window
    // saves the macro (and the device's copy when a key uses it).
    void delayEdited(int row);

private:
    QString Text(const std::string& id) const;
    void Apply(const RowChange& change);
    void ShowSelection();
    void FillNames();
    void UpdateEnabled();

    MacroLibrary library_;
    MacroEditorModel model_;
    bool built_ = false;
    bool recording_ = false;
    std::function<void(const QString&)> menuHandler_;
    QListWidget* names_ = nullptr;
    QListView* actions_ = nullptr;
    MacroRowsModel* rowsModel_ = nullptr;
    MacroRowDelegate* rowDelegate_ = nullptr;
    // Set while the editor changes its rows or puts its selection into the
    // view, so that the view's own moves of its current row are not taken
    // for the user's choice.
    bool changingRows_ = false;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* fixedEdit_ = nullptr;
    QAbstractButton* fixedCheck_ = nullptr;
    QTimer* scrollTimer_ = nullptr;
};

}  // namespace nx::panels
