// The main window's language: applying a listed language to every text of
// the program's windows, the font face that goes with it, and the start-up
// choice (the remembered language, else the locale's).
#pragma once

#include <QString>
#include <string>

namespace nx {
class CMainWnd;

namespace language {

// DefaultDataDir + "Language.config".
std::string LanguageConfigPath();
// The face of a language position: positions 0, 2 and 15 have their own,
// every other one shares one.
QString FaceOfLanguage(int index);
// Sets the face for every window of the program, the default size 14 px.
void RebuildFonts(const QString& face);
// Applies list position index: fonts, texts, the remembered identifier and
// the open auxiliary windows. The current position again does nothing.
void ApplyLanguage(CMainWnd& window, int index);
// At the first "windowinit": the remembered language, else the locale's.
void ApplySavedLanguage(CMainWnd& window);

}  // namespace language
}  // namespace nx
