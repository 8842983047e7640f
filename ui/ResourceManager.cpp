/*
 * Reads XML resource indexes and language files into id-keyed maps held by one process-wide
 * instance, and pushes language texts onto widgets marked with text ids. Both loaders stream every
 * element of a file through ReadElements and keep only those with the needed attributes; a later
 * file overrides earlier entries with the same id.
 */
#include "ui/ResourceManager.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QXmlStreamReader>

#include "ui/PaintManager.h"

namespace nx::ui {
namespace {

// A leading '/' means absolute; anything else is taken under the current resource path, read at
// call time.
QString ResolvePath(const QString& file) {
    if (file.startsWith(QLatin1Char('/'))) return file;
    return CPaintManagerUI::GetResourcePath() + file;
}

// Calls visit(element name, attributes) for every element of an XML file.
template <typename Visit>
bool ReadElements(const QString& path, Visit visit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Every start element at any depth is visited, with only its attributes passed on.
        if (xml.readNext() == QXmlStreamReader::StartElement) visit(xml.attributes());
    }
    // A parse error returns false, but entries read before it stay in the maps.
    return !xml.hasError();
}

}  // namespace

CResourceManager& CResourceManager::GetInstance() {
    static CResourceManager manager;
    return manager;
}

bool CResourceManager::LoadResource(const QString& indexFile) {
    return ReadElements(ResolvePath(indexFile), [this](const QXmlStreamAttributes& a) {
        const QString id = a.value(QLatin1String("id")).toString();
        const QString path = a.value(QLatin1String("path")).toString();
        if (!id.isEmpty() && !path.isEmpty()) resources_.insert(id, path);
    });
}

QString CResourceManager::GetXmlPath(const QString& id) const { return resources_.value(id); }

bool CResourceManager::LoadLanguage(const QString& languageFile) {
    return ReadElements(ResolvePath(languageFile), [this](const QXmlStreamAttributes& a) {
        const QString id = a.value(QLatin1String("id")).toString();
        // A present but empty value is stored; ReloadText then leaves the control's text as it is.
        if (!id.isEmpty() && a.hasAttribute(QLatin1String("value")))
            texts_.insert(id, a.value(QLatin1String("value")).toString());
    });
}

QString CResourceManager::GetText(const QString& id, const QString& type) const {
    auto it = texts_.find(id);
    if (it != texts_.end()) return it.value();
    // Ids missing from the language files go to the query interface with the type; without one the
    // text is empty.
    return query_ ? query_->QueryControlText(id, type) : QString();
}

void CResourceManager::ReloadText(QWidget* root) const {
    if (!root) return;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        const QString tipId = w->property("tooltipid").toString();
        if (!tipId.isEmpty()) {
            const QString tip = GetText(tipId);
            if (!tip.isEmpty()) w->setToolTip(tip);
        }
        const QString id = w->property("textid").toString();
        if (id.isEmpty()) continue;
        const QString text = GetText(id);
        if (text.isEmpty()) continue;
        // Labels and buttons get the text and a line edit gets it as placeholder; other widgets
        // only get the tool tip.
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(text);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setPlaceholderText(text);
    }
}

void CResourceManager::ResetResourceMap() { resources_.clear(); }
void CResourceManager::ResetLanguage() { texts_.clear(); }

void CResourceManager::Release() {
    resources_.clear();
    texts_.clear();
    language_.clear();
    // The query interface is only forgotten, not deleted.
    query_ = nullptr;
}

}  // namespace nx::ui
