/*
 * Builds the program's skin as a QPalette from fixed colours for every role plus a few disabled
 * overrides, and installs it as the application palette once.
 */
#include "ui/SkinPalette.h"

#include <QApplication>

namespace nx::ui {

// Returns a fresh palette on each call without applying it.
QPalette SkinPalette() {
    const QColor text(0xe6, 0xe9, 0xef), dimText(0x7d, 0x86, 0x95), window(0x11, 0x13, 0x18),
        base(0x1a, 0x1e, 0x25), alternate(0x20, 0x25, 0x2d), button(0x23, 0x28, 0x31), accent(0x19, 0xd3, 0xc5),
        onAccent(0x0b, 0x0d, 0x11);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::ToolTipBase, QColor(0x1f, 0x24, 0x2c));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x93, 0xa3));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    p.setColor(QPalette::Light, QColor(0x3a, 0x41, 0x4d));
    p.setColor(QPalette::Midlight, QColor(0x2c, 0x32, 0x3d));
    p.setColor(QPalette::Mid, QColor(0x2a, 0x30, 0x3a));
    p.setColor(QPalette::Dark, QColor(0x0b, 0x0d, 0x11));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, onAccent);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, accent);
    // Disabled controls: the same surfaces, text dimmed but still legible.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimText);
    // The two-argument setColor calls above set every colour group, so the disabled group differs
    // only in the roles overridden here.
    p.setColor(QPalette::Disabled, QPalette::Button, base);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x2c, 0x32, 0x3d));
    return p;
}

void ApplySkinPalette() {
    static bool applied = false;
    // Without a QApplication the call returns before setting the flag, so a later call can still
    // apply the palette; after one success, calls do nothing.
    if (applied || !qApp) return;
    applied = true;
    QApplication::setPalette(SkinPalette());
}

}  // namespace nx::ui
