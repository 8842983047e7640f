// The main window's language: applying a listed language to every text of
// the program's windows, the font face that goes with it, and the start-up
// choice (the remembered language, else the locale's).
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <string>

namespace nx {
class CMainWnd;
namespace ui {
class CPaintManagerUI;
}

namespace language {

// DefaultDataDir + "Language.config".
std::string LanguageConfigPath();
// The face of a language position: positions 0, 2 and 15 have their own,
// every other one shares one.
QString FaceOfLanguage(int index);
// The font table every window's layouts name fonts from; kDefaultFontRow
// marks the default font. One face for all rows, none italic.
struct FontTableRow {
    int id;
    int size;  // pixels at 100 %
    bool underline;
    bool bold;
};
inline constexpr int kDefaultFontRow = -1;
inline constexpr FontTableRow kFontTable[] = {
    {0, 15, false, false}, {kDefaultFontRow, 14, false, false}, {1, 14, true, false}, {2, 18, false, false},
    {3, 30, false, false}, {4, 16, false, false},  {5, 20, false, false},  {6, 22, false, false},
    {7, 14, false, false}, {8, 12, false, false},  {9, 11, false, false},  {10, 10, false, false},
    {11, 28, false, false}, {50, 18, false, true},
};
// The families a face is drawn with, the face first: where the face itself
// is missing, the installed faces that cover the same script.
QStringList FontFamiliesOfFace(const QString& face);
QFont FontOfTable(const QString& face, const FontTableRow& row);
// Replaces the shared fonts and the window's own ones by the table in face;
// the default font becomes the program's font.
void RebuildFonts(ui::CPaintManagerUI& manager, const QString& face);
// Applies list position index: fonts, texts, the remembered identifier and
// the open auxiliary windows. The current position again does nothing.
void ApplyLanguage(CMainWnd& window, int index);
// At the first "windowinit": the remembered language, else the locale's.
void ApplySavedLanguage(CMainWnd& window);

}  // namespace language
}  // namespace nx
