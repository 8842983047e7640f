// The control factory: custom control classes registered by class name, for
// layouts built without a window's CreateControl callback.
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>

namespace nx::ui {

class CControlFactory {
public:
    using Creator = std::function<QWidget*()>;

    static CControlFactory& GetInstance();

    // A later registration of the same name replaces the earlier one.
    void RegistControl(const QString& className, Creator creator);
    // A new control of the class, or null when the name is not registered.
    QWidget* CreateControl(const QString& className) const;
    bool IsRegistered(const QString& className) const;
    QStringList RegisteredNames() const;

private:
    QHash<QString, Creator> creators_;
    QStringList order_;
};

}  // namespace nx::ui
