// The paint manager of one window: the program's folders, finding controls
// by name, timers owned by controls, notifiers and message filters, the
// notifications produced from the controls' signals, option groups and the
// display scale.
#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include "ui/UiTypes.h"

class QAbstractButton;
class QButtonGroup;
class QTimer;

namespace nx::ui {

class CPaintManagerUI : public QObject {
    Q_OBJECT
public:
    explicit CPaintManagerUI(QObject* parent = nullptr);
    ~CPaintManagerUI() override;

    // Program-wide settings. Folders end in "/".
    static void SetInstancePath(const QString& path);
    static QString GetInstancePath();
    static void SetResourcePath(const QString& path);
    static QString GetResourcePath();
    // 1: resources are files on disk (the only kind this layer reads).
    static void SetResourceType(int type);
    static int GetResourceType();
    // Runs the event loop of the program until it is told to quit.
    static int MessageLoop();
    // The display scale of every window (96 = 100 %).
    static void SetAllDPI(int dpi);
    // Whether the skin is drawn for this scale: 48, 72, 96, 120, 144, 168 or 192.
    static bool IsSkinDPI(int dpi);
    static int GetAllDPI();

    void Init(QWidget* window);
    QWidget* GetPaintWindow() const { return window_; }
    // The window's control tree; its signals become notifications.
    void AttachDialog(QWidget* root);
    QWidget* GetRoot() const { return root_; }
    // A tree built later (a page, a panel) that belongs to this window.
    void AttachSubTree(QWidget* tree);

    // The control with this exact name in the window (root included), or null.
    QWidget* FindControl(const QString& name) const;
    template <typename T>
    T* FindControl(const QString& name) const {
        return qobject_cast<T*>(FindControl(name));
    }

    // Timers owned by a control, repeating until killed; they come back to
    // the control on the UI thread (IControlTimer, else a "timer"
    // notification with the id as wParam). Setting a running timer again
    // restarts it with the new period.
    bool SetTimer(QWidget* control, UINT id, int elapseMs);
    bool KillTimer(QWidget* control, UINT id);
    void KillTimers(QWidget* control);
    bool HasTimer(QWidget* control, UINT id) const;

    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    // Runs the message filters in order until one handles the message.
    LRESULT FilterMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

    // Delivers a notification to every notifier; async delivers it from the
    // event loop later.
    void SendNotify(QWidget* sender, const QString& type, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool async = false);
    void SendNotify(TNotifyUI msg, bool async = false);

    // Options of one group exclude each other.
    void SetOptionGroup(QAbstractButton* option, const QString& group);

    int GetDPI() const { return dpi_; }
    // Rescales style sheet sizes, fixed sizes, layout spacing and the window.
    void SetDPI(int dpi);
    int Scale(int value) const { return value * dpi_ / 96; }
    // The window's style sheet; every "Npx" in it is scaled.
    void SetStyleSheetTemplate(const QString& styleSheet);
    bool LoadStyleSheet(const QString& file);
    void NeedUpdate();

    // Fonts that layouts name by id (the property "fontid" of a control).
    // Shared fonts serve every window of the process; a window's own fonts
    // come before them. A shared default font is the program's font.
    void AddFont(int id, const QFont& font, bool shared);
    void SetDefaultFont(const QFont& font, bool shared);
    // The window's own fonts (its default font included).
    void RemoveAllFonts();
    static void RemoveAllSharedFonts();
    // The font of an id: the window's, else the shared one, else the default.
    QFont GetFont(int id) const;
    bool HasFont(int id) const;
    QFont GetDefaultFont() const;
    // The ids known to this window, its own and the shared ones, ascending.
    QList<int> FontIds() const;
    // Gives every control under root that names a font id that font.
    void ApplyFonts(QWidget* root) const;

    // The menu command blocks a menu window hands to its owner are freed
    // here once the owner has read them.
    template <typename T>
    void DeletePtr(T* block) {
        delete block;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HookControl(QWidget* control);
    void ScaleControl(QWidget* control);
    void FireTimer(QWidget* control, UINT id);
    static QString ScaledStyleSheet(const QString& styleSheet, int dpi);

    QWidget* window_ = nullptr;
    QWidget* root_ = nullptr;
    QList<INotifyUI*> notifiers_;
    QList<IMessageFilterUI*> filters_;
    QHash<QPair<QWidget*, UINT>, QTimer*> timers_;
    QHash<QString, QButtonGroup*> groups_;
    QString styleSheet_;
    int dpi_ = 96;
    QMap<int, QFont> fonts_;
    QFont defaultFont_;
    bool hasDefaultFont_ = false;
};

}  // namespace nx::ui
