#include "app/PointerSettings.h"

#include "app/MainWnd.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx::pointer {

// The profile keeps the change; the next write or re-read brings the device
// up to date.
void ShowWriteFailure(CMainWnd& window, devices::DeviceResult result) {
    QWidget* status = window.PaintManager().FindControl(QStringLiteral("status_text"));
    if (!status) return;
    const QString id = QString::fromLatin1(devices::DeviceResultTextId(result));
    QString text = ui::CResourceManager::GetInstance().GetText(id);
    if (text.isEmpty()) text = QString::fromLatin1(devices::DeviceResultText(result));
    status->setProperty("textid", id);
    ui::SetText(status, text);
}

void SayDpiSnapped(CMainWnd& window, int typed, int stored) {
    QWidget* status = window.PaintManager().FindControl(QStringLiteral("status_text"));
    if (!status) return;
    QString text = ui::CResourceManager::GetInstance().GetText(QStringLiteral("dpi_snapped_text"));
    text.replace(QStringLiteral("%1"), QString::number(typed)).replace(QStringLiteral("%2"), QString::number(stored));
    // A change of language leaves the numbers as they are.
    status->setProperty("textid", QString());
    ui::SetText(status, text);
}

}  // namespace nx::pointer
