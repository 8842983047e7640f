// The skin chooser: a small pop-up under the main window's "skinbtn" with
// background images and colours for the main page, a reset and a custom
// image file. A choice is published through the skin observer; a listed
// image and the reset are remembered in "main.ini" of the product folder.
// The frame closes when it loses the focus and deletes itself when gone.
#pragma once

#include <QString>
#include <functional>

#include "ui/WindowImplBase.h"

namespace nx {

class CSkinFrame : public ui::WindowImplBase {
    Q_OBJECT
public:
    // Creates and shows the frame at once, its right edge on the anchor's
    // right edge and its top on the anchor's bottom. owner: the main window.
    CSkinFrame(QWidget* owner, QWidget* anchor);

    QString WindowClassName() const override { return QStringLiteral("UISkinFrame"); }
    QString SkinFile() override { return QStringLiteral("XML/skin.xml"); }
    void InitWindow() override;
    void Notify(ui::TNotifyUI& msg) override;
    void OnFinalMessage() override;

    // The custom-image dialog; returns the chosen file or an empty text when
    // the user cancels (tests replace it).
    static void SetImageFileChooser(std::function<QString(QWidget*)> chooser);

protected:
    bool event(QEvent* event) override;

private:
    void PlaceUnder(QWidget* owner, QWidget* anchor);
    QWidget* owner_ = nullptr;
    QWidget* anchor_ = nullptr;
};

// "main.ini" of the product folder: section "SKINIMAGE", keys "FLAGS" and
// "IMAGE"; the old file is replaced only by a complete new one.
bool SaveSkinChoice(const std::string& iniPath, int flags, const QString& image);
std::string SkinIniPath();

}  // namespace nx
