/*
 * A popup skin picker placed under an anchor widget of its owner window. Clicking one of its
 * buttons publishes the chosen background, either an image or an ARGB colour, to the skin
 * observer. Picking one of its images or the reset also records the choice in main.ini in the
 * product folder, under SKINIMAGE. The frame shows itself in its constructor and deletes itself
 * when creation fails or after its final message. The image file dialog is reached through a
 * replaceable chooser that SetImageFileChooser swaps for every later use.
 */
#include "app/SkinFrame.h"

#include <QEvent>
#include <QFileDialog>
#include <QPointer>

#include "app/LanguageStore.h"
#include "app/SkinObserver.h"
#include "profiles/DataFolders.h"
#include "platform/Diagnostics.h"
#include "profiles/JsonFileStore.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"

namespace nx {

using namespace ui;

namespace {

constexpr char kResetImage[] = "common/background.png";

std::function<QString(QWidget*)>& ImageFileChooser() {
    // The default chooser returns an empty string when the dialog is cancelled or no file is
    // selected. Callers treat an empty string as no choice.
    static std::function<QString(QWidget*)> chooser = [](QWidget* parent) {
        QFileDialog dialog(parent);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("(*.png)(*.png)"), QStringLiteral("(*.*)(*)")});
        dialog.setDefaultSuffix(QStringLiteral("png"));
        dialog.selectFile(QStringLiteral("*.png"));
        dialog.setOption(QFileDialog::ReadOnly, false);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };
    return chooser;
}

// "0xAARRGGBB" or "#RRGGBB" of a layout property; 0 when it is neither.
uint32_t ColourOf(const QVariant& value) {
    // Integer variants are returned as they are. "#RRGGBB" gets an opaque alpha forced on, so
    // "#336699" becomes 0xFF336699. Other text is parsed with base 0, so "0x80FF0000" keeps its
    // 0x80 alpha.
    if (value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Int) return value.toUInt();
    QString text = value.toString().trimmed();
    bool ok = false;
    if (text.startsWith(QLatin1Char('#'))) {
        const uint32_t rgb = text.mid(1).toUInt(&ok, 16);
        return ok ? 0xFF000000u | rgb : 0;
    }
    const uint32_t argb = text.toUInt(&ok, 0);
    return ok ? argb : 0;
}

}  // namespace

SkinObserverType& SkinObserver() {
    // Allocated once and never deleted, so the reference stays valid for the whole run.
    static auto* observer = new SkinObserverType;
    return *observer;
}

std::string SkinIniPath() { return ProductFolder() + "main.ini"; }

// Sets FLAGS and IMAGE in the existing text and writes only when the text has changed, so choosing
// the same image again does not rewrite the file. Colour choices are never saved.
bool SaveSkinChoice(const std::string& iniPath, int flags, const QString& image) {
    std::string text;
    ReadWholeFile(iniPath, text);
    std::string updated = language::SetIniValue(text, "SKINIMAGE", "FLAGS", std::to_string(flags));
    updated = language::SetIniValue(updated, "SKINIMAGE", "IMAGE", image.toStdString());
    if (updated == text) return true;
    return WriteFileAtomically(iniPath, updated);
}

void CSkinFrame::SetImageFileChooser(std::function<QString(QWidget*)> chooser) {
    ImageFileChooser() = std::move(chooser);
}

CSkinFrame::CSkinFrame(QWidget* owner, QWidget* anchor) : owner_(owner), anchor_(anchor) {
    // When creation fails, the frame schedules its own deletion and must not be used further.
    if (!Create(nullptr, QStringLiteral("skinframe"), 0, 0, 10, 10, true)) {
        deleteLater();
        return;
    }
    // No frame, above the others, closed by a click elsewhere.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    // The size has to be known before PlaceUnder, because placement uses width().
    if (QWidget* root = pm_.GetRoot()) resize(root->sizeHint().expandedTo(root->minimumSize()));
    PlaceUnder(owner, anchor);
    show();
}

void CSkinFrame::InitWindow() {
    CResourceManager::GetInstance().ReloadText(pm_.GetRoot());
    // The choices show what they apply.
    if (QWidget* root = pm_.GetRoot()) {
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (w->objectName().compare(QLatin1String("skin_image_btn"), Qt::CaseInsensitive) == 0)
                SetBkImage(w, w->property("bkimage").toString());
            else if (w->objectName().compare(QLatin1String("skin_color_btn"), Qt::CaseInsensitive) == 0)
                SetBkColor(w, ColourOf(w->property("bkcolor")));
        }
    }
}

void CSkinFrame::PlaceUnder(QWidget* owner, QWidget* anchor) {
    if (!owner || !anchor) return;
    const QRect r(anchor->mapTo(owner, QPoint(0, 0)), anchor->size());
    // Aligns the frame's right edge with the anchor's and puts its top just below it. For example,
    // an anchor at (500,10) sized 40x30 with a frame 200 wide gives r.right() 539 and at (340,40).
    const QPoint at(r.right() + 1 - width(), r.bottom() + 1);
    move(owner->mapToGlobal(at));
}

bool CSkinFrame::event(QEvent* e) {
    // Losing the focus closes the frame.
    if (e->type() == QEvent::WindowDeactivate && isVisible() && !IsDestroyed()) Close(IDCANCEL);
    return WindowImplBase::event(e);
}

void CSkinFrame::Notify(TNotifyUI& msg) {
    // Anything other than a click goes to the base class. Button names are compared
    // case-insensitively.
    if (msg.sType != QLatin1String("click")) return WindowImplBase::Notify(msg);
    const QString name = msg.senderName;
    auto is = [&name](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("skin_image_btn")) {
        const QString image = GetBkImage(msg.pSender);
        SkinObserver().Publish({false, 0, image});
        if (!SaveSkinChoice(SkinIniPath(), 1, image)) DebugLine("main.ini not written");
    } else if (is("skin_color_btn")) {
        SkinObserver().Publish({true, GetBkColor(msg.pSender), QString()});
    } else if (is("skin_color")) {
        // The colour tab is page 1 of skin_tab, and the image tab is page 0.
        SelectItem(pm_.FindControl(QStringLiteral("skin_tab")), 1);
    } else if (is("skin_image")) {
        SelectItem(pm_.FindControl(QStringLiteral("skin_tab")), 0);
    } else if (is("skin_reset")) {
        SkinObserver().Publish({false, 0, QString::fromLatin1(kResetImage)});
        if (!SaveSkinChoice(SkinIniPath(), 0, QString::fromLatin1(kResetImage))) DebugLine("main.ini not written");
    } else if (is("skin_Custom")) {
        // The dialog would take the focus and close the frame under it.
        QPointer<CSkinFrame> self(this);
        // The chooser is parented to owner_, not to the frame. While the dialog runs its own event
        // loop, the frame can be closed and deleted, which self detects. A custom image is
        // published but not written to main.ini.
        const QString file = ImageFileChooser()(owner_);
        if (!file.isEmpty()) SkinObserver().Publish({false, 0, file});
        if (!self) return;
    }
}

// Deletion is deferred to the event loop, after the window has handled its last message.
void CSkinFrame::OnFinalMessage() { deleteLater(); }

}  // namespace nx
