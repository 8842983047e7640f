// Language keys turned into display text the way the device pages do it:
// written into the page's hidden "text_test" label and read back.
#pragma once

#include <QString>

class QWidget;

namespace nx::pages {

// The text of a language key on a page; the key itself when the language
// files have none. Without a "text_test" label the texts are looked up
// directly.
QString TranslateOnPage(const QWidget* page, const QString& key);

}  // namespace nx::pages
