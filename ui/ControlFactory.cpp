/*
 * Keeps one process-wide table of creator functions by class name. CreateControl calls the creator
 * to build a new widget each time, and RegisteredNames lists the names in first-registration
 * order.
 */
#include "ui/ControlFactory.h"

namespace nx::ui {

CControlFactory& CControlFactory::GetInstance() {
    static CControlFactory factory;
    return factory;
}

void CControlFactory::RegistControl(const QString& className, Creator creator) {
    if (className.isEmpty() || !creator) return;
    // Only the first registration of a name is added to order_, so replacing a creator keeps its
    // place and never lists the name twice.
    if (!creators_.contains(className)) order_.push_back(className);
    creators_.insert(className, std::move(creator));
}

QWidget* CControlFactory::CreateControl(const QString& className) const {
    auto it = creators_.find(className);
    return it == creators_.end() ? nullptr : it.value()();
}

bool CControlFactory::IsRegistered(const QString& className) const {
    return creators_.contains(className);
}

QStringList CControlFactory::RegisteredNames() const { return order_; }

}  // namespace nx::ui
