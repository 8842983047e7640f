/*
 * Builds a widget tree from a Designer .ui file using a QUiLoader subclass. The layout name is
 * first looked up as a resource id, then used as a path; backslashes become slashes, and a
 * relative path is put under the resource path. The loader builds ColorPalette itself. Class names
 * outside the loader's built-in list go to the callback, then the factory, and otherwise back to
 * QUiLoader. A built root is attached to the paint manager when one is given, and failures leave
 * their reason in error_.
 */
#include "ui/DialogBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUiLoader>

#include "ui/ColorPaletteUI.h"
#include "ui/ControlFactory.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx::ui {
namespace {

class Loader : public QUiLoader {
public:
    // known_ is the list of class names the stock loader can build, taken once when the loader is
    // made.
    explicit Loader(IDialogBuilderCallback* callback)
        : callback_(callback), known_(availableWidgets()) {}

    QWidget* createWidget(const QString& className, QWidget* parent,
                          const QString& name) override {
        // The toolkit's own controls.
        if (className == QLatin1String("ColorPalette")) {
            auto* palette = new CColorPaletteUI(parent);
            palette->setObjectName(name);
            return palette;
        }
        // Built-in classes never reach the callback or the factory.
        if (!known_.contains(className)) {
            QWidget* w = callback_ ? callback_->CreateControl(className) : nullptr;
            if (!w) w = CControlFactory::GetInstance().CreateControl(className);
            if (w) {
                // Drops Qt::Window so a creator that made a top-level widget is embedded in the
                // parent; its other flags are kept.
                if (parent) w->setParent(parent, w->windowFlags() & ~Qt::Window);
                w->setObjectName(name);
                return w;
            }
        }
        return QUiLoader::createWidget(className, parent, name);
    }

private:
    IDialogBuilderCallback* callback_;
    QStringList known_;
};

}  // namespace

QString CDialogBuilder::ResolveLayout(const QString& layout) {
    QString file = CResourceManager::GetInstance().GetXmlPath(layout);
    // A name that is not a resource id is used as a path.
    if (file.isEmpty()) file = layout;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(file).isAbsolute()) return file;
    return CPaintManagerUI::GetResourcePath() + file;
}

QWidget* CDialogBuilder::Create(const QString& layout, IDialogBuilderCallback* callback,
                                CPaintManagerUI* manager, QWidget* parent) {
    // Cleared on each call, so ErrorString describes only the latest Create.
    error_.clear();
    const QString path = ResolveLayout(layout);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read ") + path;
        return nullptr;
    }
    Loader loader(callback);
    // Relative references inside the .ui file resolve against the resource path.
    loader.setWorkingDirectory(QDir(CPaintManagerUI::GetResourcePath()));
    QWidget* root = loader.load(&file, parent);
    if (!root) {
        error_ = loader.errorString();
        return nullptr;
    }
    if (manager) manager->AttachSubTree(root);
    return root;
}

}  // namespace nx::ui
