// The font table of the paint manager: fonts by id for the layouts, shared
// by every window or a window's own, and the default font.
#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "ui/PaintManager.h"

namespace nx::ui {
namespace {

QMap<int, QFont> g_sharedFonts;
QFont g_sharedDefault;
bool g_hasSharedDefault = false;

}  // namespace

void CPaintManagerUI::AddFont(int id, const QFont& font, bool shared) {
    (shared ? g_sharedFonts : fonts_).insert(id, font);
}

void CPaintManagerUI::SetDefaultFont(const QFont& font, bool shared) {
    if (!shared) {
        defaultFont_ = font;
        hasDefaultFont_ = true;
        return;
    }
    g_sharedDefault = font;
    g_hasSharedDefault = true;
    // Every control that names no font of its own takes the program's font;
    // styled windows are polished again so that their style sheets' sizes
    // and weights go over the new face.
    QApplication::setFont(font);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->styleSheet().isEmpty()) window->setStyleSheet(window->styleSheet());
}

void CPaintManagerUI::RemoveAllFonts() {
    fonts_.clear();
    hasDefaultFont_ = false;
}

void CPaintManagerUI::RemoveAllSharedFonts() {
    g_sharedFonts.clear();
    g_hasSharedDefault = false;
}

QFont CPaintManagerUI::GetDefaultFont() const {
    if (hasDefaultFont_) return defaultFont_;
    if (g_hasSharedDefault) return g_sharedDefault;
    return QApplication::font();
}

bool CPaintManagerUI::HasFont(int id) const { return fonts_.contains(id) || g_sharedFonts.contains(id); }

QFont CPaintManagerUI::GetFont(int id) const {
    if (auto it = fonts_.find(id); it != fonts_.end()) return it.value();
    if (auto it = g_sharedFonts.find(id); it != g_sharedFonts.end()) return it.value();
    return GetDefaultFont();
}

QList<int> CPaintManagerUI::FontIds() const {
    QList<int> ids = fonts_.keys();
    for (int id : g_sharedFonts.keys())
        if (!fonts_.contains(id)) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

void CPaintManagerUI::ApplyFonts(QWidget* root) const {
    if (!root) return;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        bool ok = false;
        const int id = w->property("fontid").toInt(&ok);
        if (ok && w->property("fontid").isValid()) w->setFont(GetFont(id));
    }
}

}  // namespace nx::ui
