// The resource manager: the resource index ("res.xml": ids such as
// "XML_MAIN" mapped to files under the resource path), the language texts
// and the texts of controls that take theirs from the language file (marked
// with the property "textid").
//
// res.xml:      <Res><XML id="XML_MAIN" path="XML/main.xml"/> ... </Res>
//               (any element with "id" and "path" attributes)
// language:     <Language><Text id="..." value="..."/> ... </Language>
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include "ui/UiTypes.h"

namespace nx::ui {

class CResourceManager {
public:
    static CResourceManager& GetInstance();

    // Reads an index file (a path under the resource path, or absolute).
    // False when it cannot be read; earlier entries stay.
    bool LoadResource(const QString& indexFile);
    // The file an id stands for, relative to the resource path; empty when
    // the id is unknown.
    QString GetXmlPath(const QString& id) const;
    QString GetImagePath(const QString& id) const { return GetXmlPath(id); }

    void SetLanguage(const QString& name) { language_ = name; }
    QString GetLanguage() const { return language_; }
    // Adds (and overrides) texts from a language file. False when unreadable.
    bool LoadLanguage(const QString& languageFile);
    void SetTextQueryInterface(IQueryControlText* query) { query_ = query; }
    // The text of an id: the language files first, then the query interface.
    QString GetText(const QString& id, const QString& type = QString()) const;
    // Gives every control under root marked with "textid" its text again (and
    // with "tooltipid" its tool tip);
    // controls whose id has no text keep the text they have.
    void ReloadText(QWidget* root) const;

    void ResetResourceMap();
    void ResetLanguage();
    // Forgets everything (at shutdown).
    void Release();

private:
    QHash<QString, QString> resources_;
    QHash<QString, QString> texts_;
    QString language_;
    IQueryControlText* query_ = nullptr;
};

}  // namespace nx::ui
