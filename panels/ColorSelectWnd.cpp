/*
 * Drives the colour picker window, whose notifications update one current ARGB colour (current_)
 * and keep the preview button, the palette and the red/green/blue edits showing it. On
 * "windowinit" the colour store is created and opened, then the starting colour, the seven-colour
 * choice and both swatch rows are shown; until then LoadSwatches and SaveSwatches return at once.
 * Picking a preset swatch saves the preset row, copies its colour into the selected collected
 * swatch and saves that row too. A collected swatch is used only once it has been filled. The
 * edits are read when they lose focus, limited to 0..255.
 */
#include "panels/ColorSelectWnd.h"

#include <QAbstractButton>
#include <QSignalBlocker>

#include "panels/ColorEditValue.h"
#include "platform/Diagnostics.h"
#include "profiles/DataFolders.h"
#include "ui/ColorPaletteUI.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx::panels {
namespace {

constexpr char kStoreFile[] = "color_option_info.config";
constexpr char kPresetPrefix[] = "color_option_";
constexpr char kCollectedPrefix[] = "collect_color_option_";
constexpr char kSevenColorImage[] = "common/base1.png";

// Swatch controls are named by prefix and index, e.g. Indexed("color_option_", 3) gives
// "color_option_3".
QString Indexed(const char* prefix, int i) { return QString::fromLatin1(prefix) + QString::number(i); }

// Sender names match without case, so a control named "OkBtn" still counts as "okbtn".
bool NameIs(const ui::TNotifyUI& msg, const char* name) {
    return msg.senderName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// "color_option_"N and "collect_color_option_"N, split at the last underscore.
bool SplitIndexed(const QString& name, QString& prefix, int& index) {
    // Example: "collect_color_option_12" cuts at the last underscore into prefix
    // "collect_color_option_" and index 12; "color_option_x" and "color_option_" give false.
    const int cut = name.lastIndexOf(QLatin1Char('_'));
    if (cut < 0) return false;
    bool ok = false;
    index = name.mid(cut + 1).toInt(&ok);
    prefix = name.left(cut + 1);
    return ok && !name.mid(cut + 1).isEmpty();
}

}  // namespace

CColorSelectWnd::CColorSelectWnd(std::string userStorePath, std::string defaultStorePath)
    : userPath_(std::move(userStorePath)), defaultPath_(std::move(defaultStorePath)) {
    // Empty paths fall back to the store file in the product folder and in the default data
    // folder.
    if (userPath_.empty()) userPath_ = JoinPath(ProductFolder(), kStoreFile);
    if (defaultPath_.empty()) defaultPath_ = JoinPath(DefaultDataDir(), kStoreFile);
}

CColorSelectWnd::~CColorSelectWnd() = default;

void CColorSelectWnd::InitWindow() {
    ui::CResourceManager::GetInstance().ReloadText(pm_.GetRoot());
    // The layout's swatch colours stand until the store names others.
    for (QWidget* w : pm_.GetRoot()->findChildren<QWidget*>()) {
        bool ok = false;
        // A widget whose "swatch" property holds a hex ARGB value such as "FF00FF00" gets that
        // background; widgets without the property fail the conversion and keep theirs.
        const uint32_t argb = w->property("swatch").toString().toUInt(&ok, 16);
        if (ok) ui::SetBkColor(w, argb);
    }
}

void CColorSelectWnd::SetDisplayScale(int scale) {
    // The same scale again returns before any rescaling.
    if (scale == displayScale_) return;
    // A scale the skin does not support is logged and replaced by 96, which is then applied.
    if (!ui::CPaintManagerUI::IsSkinDPI(scale)) {
        DebugLine("SET_WND DPI SET ERROR");
        scale = 96;
    }
    displayScale_ = scale;
    Scale(scale);
}

void CColorSelectWnd::SetPreviewColor(uint32_t argb) {
    QWidget* preview = Control(QStringLiteral("color_show_btn"));
    // The image is cleared first so that the seven-colour picture no longer covers the colour.
    ui::SetBkImage(preview, QString());
    ui::SetBkColor(preview, argb);
    if (preview) preview->update();
}

void CColorSelectWnd::SelectPaletteColor(uint32_t argb) {
    // Nothing happens when the layout has no "Pallet" control or it is not a CColorPaletteUI.
    if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(Control(QStringLiteral("Pallet")))) palette->SelectColor(argb);
}

void CColorSelectWnd::ShowColorTexts(uint32_t argb) {
    // Alpha is dropped; e.g. 0xFF336699 shows 51, 102 and 153.
    const int parts[] = {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
    const char* names[] = {"color_edit_r", "color_edit_g", "color_edit_b"};
    for (int i = 0; i < 3; ++i) {
        QWidget* edit = Control(QString::fromLatin1(names[i]));
        // Each edit's Qt signals stay blocked only while its own text is set.
        QSignalBlocker block(edit);
        ui::SetText(edit, QString::number(parts[i]));
    }
}

void CColorSelectWnd::SetColor(uint32_t argb) {
    SetPreviewColor(argb);
    SelectPaletteColor(argb);
    current_ = argb;
    ShowColorTexts(argb);
}

void CColorSelectWnd::SetSevenColor(int flag) {
    sevenColor_ = flag;
    ui::Selected(Control(QStringLiteral("7color")), flag != 0, false);
    QWidget* preview = Control(QStringLiteral("color_show_btn"));
    ui::SetBkImage(preview, flag ? QString::fromLatin1(kSevenColorImage) : QString());
    // With the image gone, the preview's own background colour is set again so that it is drawn.
    if (!flag) ui::SetBkColor(preview, ui::GetBkColor(preview));  // the colour again without the image
}

void CColorSelectWnd::SetSevenColorAvailable(int flag) {
    QWidget* option = Control(QStringLiteral("7color"));
    ui::SetEnabled(option, flag != 0);
    ui::SetVisible(Control(QStringLiteral("7color_layout")), flag != 0);
    // Making the option unavailable also unselects it and clears the stored flag.
    if (!flag) {
        ui::Selected(option, false, false);
        sevenColor_ = 0;
    }
}

void CColorSelectWnd::CollectColor() {
    // Only a collected swatch that is currently selected takes the colour; user data "1" marks it
    // as filled, which the selection handler requires before using a collected swatch. Every call
    // ends seven-colour mode.
    QWidget* swatch = Control(Indexed(kCollectedPrefix, selectedCollected_));
    if (swatch && ui::IsSelected(swatch)) {
        ui::SetBkColor(swatch, current_);
        ui::Selected(swatch, true, false);
        ui::SetUserData(swatch, QStringLiteral("1"));
        SaveSwatches(true);
    }
    SetPreviewColor(current_);
    SetSevenColor(0);
}

void CColorSelectWnd::ReadEdits() {
    const char* names[] = {"color_edit_r", "color_edit_g", "color_edit_b"};
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        QWidget* edit = Control(QString::fromLatin1(names[i]));
        // Corrected text goes back into the edit: "300" gives 255 and "255", "-5" gives 0 and "0",
        // "" gives 0 and "0", "12abc" gives 12 with the text kept.
        const ColorEditValue read = ReadColorEditValue(ui::GetText(edit).toStdString());
        if (read.correctedText) {
            QSignalBlocker block(edit);
            ui::SetText(edit, QString::fromStdString(*read.correctedText));
        }
        parts[i] = read.value;
    }
    // The result always has alpha 0xFF, whatever current_ held before.
    current_ = ColorOf(parts[0], parts[1], parts[2]);
}

// --- Store ------------------------------------------------------------------------

void CColorSelectWnd::LoadSwatches() {
    if (!store_) return;
    // Missing controls are skipped, a swatch without a stored colour keeps its layout colour, and
    // a stored selection outside 0..kSwatchCount-1 leaves the index as it was (4 for presets, 0
    // for collected).
    auto load = [this](const SwatchSet& set, const char* prefix, bool withUserData, int& selected) {
        for (int i = 0; i < kSwatchCount; ++i) {
            QWidget* swatch = Control(Indexed(prefix, i));
            if (!swatch) continue;
            const Swatch& s = set.swatches[size_t(i)];
            if (s.color) ui::SetBkColor(swatch, *s.color);
            if (withUserData) ui::SetUserData(swatch, QString::fromStdString(s.userData));
        }
        if (set.selected >= 0 && set.selected < kSwatchCount) {
            selected = set.selected;
            ui::Selected(Control(Indexed(prefix, selected)), true, false);
        }
    };
    // Only the collected row carries user data, the filled marker.
    load(store_->PresetSwatches(), kPresetPrefix, false, selectedPreset_);
    load(store_->CollectedSwatches(), kCollectedPrefix, true, selectedCollected_);
}

void CColorSelectWnd::SaveSwatches(bool collected) {
    if (!store_) return;
    // One row is saved at a time; slots whose control is missing stay default in the saved set.
    SwatchSet set;
    const char* prefix = collected ? kCollectedPrefix : kPresetPrefix;
    set.selected = collected ? selectedCollected_ : selectedPreset_;
    for (int i = 0; i < kSwatchCount; ++i) {
        QWidget* swatch = Control(Indexed(prefix, i));
        if (!swatch) continue;
        Swatch& s = set.swatches[size_t(i)];
        s.color = ui::GetBkColor(swatch);
        if (collected) s.userData = ui::GetUserData(swatch).toStdString();
    }
    if (collected)
        store_->SaveCollectedSwatches(set);
    else
        store_->SavePresetSwatches(set);
}

// --- Notifications -------------------------------------------------------------------

void CColorSelectWnd::Notify(ui::TNotifyUI& msg) {
    const QString& type = msg.sType;
    auto is = [&](const char* t) { return type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
    if (is("windowinit")) {
        // The store is built here, not in the constructor, so IsInitialised stays false until the
        // window has initialised.
        store_ = std::make_unique<ColourStore>(userPath_, defaultPath_);
        store_->Open();
        SetColor(current_);
        SetSevenColor(sevenColor_);
        LoadSwatches();
        return;
    }
    if (is("click")) {
        if (NameIs(msg, "closebtn") || NameIs(msg, "laterbtn")) {
            Close(0);
        } else if (NameIs(msg, "minbtn")) {
            SendMessage(ui::WM_SYSCOMMAND, ui::SC_MINIMIZE, 0);
        } else if (NameIs(msg, "maxbtn")) {
            SendMessage(ui::WM_SYSCOMMAND, ui::SC_MAXIMIZE, 0);
        } else if (NameIs(msg, "restorebtn")) {
            SendMessage(ui::WM_SYSCOMMAND, ui::SC_RESTORE, 0);
        } else if (NameIs(msg, "okbtn")) {
            // The confirmed colour is the preview's background, not current_, so a collected
            // swatch shown in the preview is what OK returns; without a palette the run ends with
            // 2.
            if (Control(QStringLiteral("Pallet"))) {
                QWidget* preview = Control(QStringLiteral("color_show_btn"));
                current_ = preview ? ui::GetBkColor(preview) : 0;
                Close(1);
            } else {
                Close(2);
            }
        }
        return;
    }
    if (is("selectchanged")) {
        if (NameIs(msg, "7color")) {
            sevenColor_ = ui::IsSelected(msg.pSender) ? 1 : 0;
            ui::SetBkImage(Control(QStringLiteral("color_show_btn")),
                           sevenColor_ ? QString::fromLatin1(kSevenColorImage) : QString());
            return;
        }
        QString prefix;
        int index = 0;
        // Only the swatch that became selected counts, not the one its group left.
        if (!ui::IsSelected(msg.pSender) || !SplitIndexed(msg.senderName, prefix, index)) return;
        if (prefix.compare(QLatin1String(kPresetPrefix), Qt::CaseInsensitive) == 0) {
            selectedPreset_ = index;
            // Order matters: the preset selection is saved, current_ takes the swatch colour, then
            // CollectColor writes it into the selected collected swatch and saves that row before
            // the edits show it.
            SaveSwatches(false);
            current_ = ui::GetBkColor(msg.pSender);
            SelectPaletteColor(current_);
            CollectColor();
            ShowColorTexts(current_);
        } else if (prefix.compare(QLatin1String(kCollectedPrefix), Qt::CaseInsensitive) == 0) {
            selectedCollected_ = index;
            // A collected swatch never filled only becomes the selection; colour, preview and
            // store stay as they were.
            if (ui::GetUserData(msg.pSender) != QLatin1String("1")) return;
            SaveSwatches(true);
            // current_ is left unchanged here; only the preview, palette and edits show the swatch
            // colour.
            const uint32_t colour = ui::GetBkColor(msg.pSender);
            SetPreviewColor(colour);
            SetSevenColor(0);
            SelectPaletteColor(colour);
            ShowColorTexts(colour);
        }
        return;
    }
    if (is("killfocus")) {
        if (NameIs(msg, "color_edit_r") || NameIs(msg, "color_edit_g") || NameIs(msg, "color_edit_b")) {
            // The edits are read only on focus loss, so a partly typed value is never applied.
            ReadEdits();
            SelectPaletteColor(current_);
            CollectColor();
        }
        return;
    }
    if (is("colorchanged") && NameIs(msg, "Pallet")) {
        if (auto* palette = qobject_cast<ui::CColorPaletteUI*>(msg.pSender)) current_ = palette->GetSelectColor();
        CollectColor();
        ShowColorTexts(current_);
    }
    // Only notifications not handled above, and palette colour changes, reach the base window.
    WindowImplBase::Notify(msg);
}

}  // namespace nx::panels
