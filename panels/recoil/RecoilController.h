// The recoil panel's controller, made with the mouse's page: "Write to
// mouse" sends the four patterns through the device's session and tells a
// failure once the device answered. The panel edits its pattern files itself.
#pragma once

#include <QObject>

#include "panels/PanelHost.h"

namespace nx::panels {

class CShootControlUI;

class RecoilController : public QObject {
    Q_OBJECT
  public:
    RecoilController(CShootControlUI& panel, PanelHost host);

  private:
    void Write();

    PanelHost host_;
};

}  // namespace nx::panels
