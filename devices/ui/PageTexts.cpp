/*
 * Turns a language key into display text, preferably through the page's "text_test" label so it
 * comes out the way the page's own labels are translated.
 */
#include "devices/ui/PageTexts.h"

#include <QLabel>
#include <QVariant>

#include "ui/ResourceManager.h"

namespace nx::pages {

QString TranslateOnPage(const QWidget* page, const QString& key) {
    // An empty key gives empty text without asking the resources.
    if (key.isEmpty()) return {};
    ui::CResourceManager& resources = ui::CResourceManager::GetInstance();
    if (auto* probe = page ? page->findChild<QLabel*>(QStringLiteral("text_test")) : nullptr) {
        probe->setText(key);
        probe->setProperty("textid", key);
        resources.ReloadText(probe);
        return probe->text();
    }
    const QString text = resources.GetText(key);
    return text.isEmpty() ? key : text;
}

}  // namespace nx::pages
