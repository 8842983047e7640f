// A row of the settings window's update list: the product's check (its text
// is the row name), the installed and the new version, the row status, a
// progress display and a done mark. The row's status code decides what the
// row shows (the status table in the .cpp).
#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QLabel;

namespace nx::ui {
class CPaintManagerUI;
}

namespace nx::update {

class CUpdateInfoListItemUI : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 50;
    static constexpr char kLayout[] = "XML/CustomControlXML/device_Update_list_item.xml";

    CUpdateInfoListItemUI();

    QString GetClass() const { return QStringLiteral("UpdateInfoListItemUI"); }

    // Builds the row's controls from its layout; with a paint manager their
    // notifications go to that manager's window. False when the layout
    // cannot be built or has no "check_name_select".
    bool Build(ui::CPaintManagerUI* manager, const QString& layout = QString::fromLatin1(kLayout));

    void SetName(const QString& name);
    QString Name() const;
    void SetInstalledText(const QString& text);
    QString InstalledText() const;
    // Hidden while the text is empty.
    void SetNewVersionText(const QString& text);
    QString NewVersionText() const;

    // Shows the state of the status table for code. The same code again does
    // nothing; a code outside the table is stored and changes nothing else.
    // Every change resets the progress to 0 ("0%").
    void SetUpdateStatus(int code);
    // The status text again, in the language now applied.
    void RetranslateStatus();
    int GetUpdateStatus() const { return status_; }
    void SetProgress(int value);
    int Progress() const { return progress_; }

    QAbstractButton* Check() const { return check_; }
    void SetCheckEnabled(bool enabled);
    bool IsChecked() const;
    // Ticks or clears the check; with notify the window hears "selectchanged".
    void SetChecked(bool checked, bool notify);

    // Whether the row draws its hot frame (the mouse is over an enabled row
    // whose check is clear).
    bool IsHot() const;

    // Looks up the sub-controls by name (on first use).
    QWidget* SubControl(const char* name) const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ui::CPaintManagerUI* manager_ = nullptr;
    QWidget* content_ = nullptr;
    QAbstractButton* check_ = nullptr;
    QLabel* oldRev_ = nullptr;
    QLabel* updateRev_ = nullptr;
    QLabel* statusText_ = nullptr;
    QWidget* statusIng_ = nullptr;
    QLabel* progressValue_ = nullptr;
    QWidget* statusOk_ = nullptr;
    int status_ = -1;
    int progress_ = 0;
    bool hovered_ = false;
};

}  // namespace nx::update
