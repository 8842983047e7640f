// The dialog builder: builds a control tree from a layout file (Qt Designer
// XML) found under the resource path. A class name the layer's loader does
// not know goes first to the callback, then to the control factory.
#pragma once

#include <QString>
#include <QWidget>

#include "ui/UiTypes.h"

namespace nx::ui {

class CPaintManagerUI;

class CDialogBuilder {
public:
    // layout: a resource id of "res.xml" or a path under the resource path
    // ("XML/CustomControlXML/DeviceOption.xml"). The tree is attached to the
    // paint manager when one is given. Null when the file cannot be read or
    // built.
    QWidget* Create(const QString& layout, IDialogBuilderCallback* callback = nullptr,
                    CPaintManagerUI* manager = nullptr, QWidget* parent = nullptr);

    // The last error, for the diagnostic line.
    QString ErrorString() const { return error_; }

    // The file a layout name stands for.
    static QString ResolveLayout(const QString& layout);

private:
    QString error_;
};

}  // namespace nx::ui
