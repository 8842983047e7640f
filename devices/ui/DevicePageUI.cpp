#include "devices/ui/DevicePageUI.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QRegion>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <map>
#include <span>
#include <type_traits>

#include "controls/DeviceKeyButton.h"
#include "controls/SelectPanel.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMousePadDevice.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/NadrelUSBDevice.h"
#include "devices/headset/NadrelVI6533Device.h"
#include "devices/ui/DeviceProfileUI.h"
#include "devices/ui/HeadsetDevicePageUI.h"
#include "devices/ui/KeyboardDevicePageUI.h"
#include "devices/ui/LightPanelView.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "devices/ui/MousePadDevicePageUI.h"
#include "devices/ui/MousePicture.h"
#include "devices/ui/PageIndicators.h"
#include "devices/ui/PageTexts.h"
#include "profiles/SmallStores.h"
#include "protocol/PowerStatusLayout.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/WindowImplBase.h"

namespace nx::pages {

using controls::CDeviceKeyButtonUI;
using controls::CSelectPanelUI;

namespace {

// A numbered name: "key_3" -> ("key_", 3). False without an underscore or
// with a tail that is not a number.
bool SplitIndexed(const QString& name, QString& prefix, int& index) {
    const qsizetype at = name.lastIndexOf(QLatin1Char('_'));
    if (at < 0) return false;
    bool ok = false;
    index = name.mid(at + 1).toInt(&ok);
    prefix = name.left(at + 1);
    return ok && index >= 0;
}

}  // namespace

FunctionSwitchPages FunctionSwitchFor(int page, int kind) {
    switch (page) {
        case 2:
        case 6: return {0, 1};
        case 3:
        case 8: return {1, -1};
        case 4:
            if (kind == 1 || kind == 2) return {3, -1};
            return {0, 2};
        case 7: return {0, 2};
        case 5: return {2, -1};
        // The mouse's recoil patterns: the key function switch's third page.
        case 10: return {0, 2};
        default: return {0, 0};
    }
}

CDevicePageUI::CDevicePageUI(std::unique_ptr<devices::CNadrelUSBDevice> device, QString className)
    : device_(std::move(device)), className_(std::move(className)) {
    setAttribute(Qt::WA_StyledBackground, true);
    // The device class the layout asked for, as custom controls carry it.
    setProperty("controlclass", className_);
    // Its tabs and options are exclusive within the page, not across pages.
    setProperty("optionscope", true);
}

CDevicePageUI::~CDevicePageUI() {
    // The model's threads end before the widgets go; none of them may reach
    // this page from here on.
    if (device_) device_->SetPage(nullptr);
    device_.reset();
}

QWidget* CDevicePageUI::FindControl(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    return findChild<QWidget*>(name);
}

CDeviceKeyButtonUI* CDevicePageUI::MakeLit(CDeviceKeyButtonUI* button) {
    button->SetColor(CDeviceKeyButtonUI::MakeColorWord(255, 255, 255), 255);
    button->SetShowColor(true);
    return button;
}

void CDevicePageUI::BindPicturePanel(CSelectPanelUI* panel) {
    const size_t keyCount = size_t(std::max(device_->GetKeyCount(), 0));
    const size_t ledCount = size_t(std::max(device_->GetLedCount(), 0));
    for (CDeviceKeyButtonUI* button : panel->Buttons()) {
        QString prefix;
        int n = 0;
        if (SplitIndexed(button->objectName(), prefix, n) &&
            prefix.compare(QLatin1String("key_"), Qt::CaseInsensitive) == 0 && size_t(n) < keyCount)
            keyButtons_[size_t(n)] = button;
        if (button->property("look").toString() == QLatin1String("led")) {
            button->SetLook(CDeviceKeyButtonUI::Look::kLed);
            // LEDs are selected by dragging over them, not clicked.
            button->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        if (SplitIndexed(ui::GetUserData(button), prefix, n) &&
            prefix.compare(QLatin1String("light_"), Qt::CaseInsensitive) == 0 && size_t(n) < ledCount)
            lightButtons_[size_t(n)] = MakeLit(button);
    }
    if (auto painter = FindPicture(panel->property("picture").toString())) panel->SetPicturePainter(painter);
}

void CDevicePageUI::BuildDevicePage() {
    keyButtons_.assign(size_t(std::max(device_->GetKeyCount(), 0)), nullptr);
    lightButtons_.assign(size_t(std::max(device_->GetLedCount(), 0)), nullptr);
    if (!device_->GetDeviceName().empty()) {
        for (QObject* child : children()) {
            if (auto* panel = qobject_cast<CSelectPanelUI*>(child)) {
                selectPanel_ = panel;
                BindPicturePanel(panel);
                break;
            }
        }
    }
    if (QWidget* host = FindControl(QStringLiteral("device_page_power"))) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        powerBadge_ = new CPowerBadgeUI(host);
        layout->addWidget(powerBadge_);
        // Until the model reports a status the badge stays away.
        ui::SetVisible(host, false);
    }
    if (QWidget* host = FindControl(QStringLiteral("light_strip"))) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        ledStrip_ = new CLedStripUI(host);
        ledStrip_->SetCount(device_->GetLedCount());
        layout->addWidget(ledStrip_);
    }
    BuildProfilePanel();
    BuildLightPanel();
    UpdateLinkText();
    device_->SetPage(this);
}

void CDevicePageUI::BuildLightPanel() {
    LightPanelView* panel = FindLightPanel(this);
    if (!panel) return;
    panel->SetDeviceKind(device_->GetKind());
    // The built-in effects of the device's light index, in panel order;
    // brightness and speed are levels 0..4.
    const DefaultLightLists lists =
        ReadDefaultLightLists(device_->DefaultDataDirPath() + "default_light.json", device_->GetDefaultLightIndex());
    std::vector<QString> names;
    for (const std::string& name : lists.names) names.push_back(QString::fromUtf8(name.c_str()));
    panel->SetModeList(names, lists.visible, 4, 4);
}

void CDevicePageUI::RefreshLightPanel() {
    LightPanelView* panel = FindLightPanel(this);
    if (!panel) return;
    panel->ReloadTexts();
    const std::array<uint32_t, 4> words = device_->GetLightInfoWords();
    panel->SetLightInfo(words[0], words[1], words[2]);
    panel->SelectCustomGroup(int(words[3] & 0xFF));
}

void CDevicePageUI::BuildProfilePanel() {
    profilePanel_ = findChild<CDeviceProfileUI*>();
    QWidget* place = FindControl(QStringLiteral("device_profile_place"));
    auto* placeBox = place && place->parentWidget() ? qobject_cast<QBoxLayout*>(place->parentWidget()->layout()) : nullptr;
    if (!profilePanel_ && placeBox && placeBox->indexOf(place) >= 0) {
        // Where the layout keeps a place for it.
        profilePanel_ = new CDeviceProfileUI;
        placeBox->insertWidget(placeBox->indexOf(place), profilePanel_);
        place->hide();
    }
    if (!profilePanel_) {
        // In the card that shows the device's name, under the name.
        profilePanel_ = new CDeviceProfileUI;
        QWidget* anchor = FindControl(QStringLiteral("device_link_text"));
        while (anchor && anchor->parentWidget() && anchor->parentWidget() != this &&
               !anchor->parentWidget()->property("card").isValid())
            anchor = anchor->parentWidget();
        QWidget* parent = anchor ? anchor->parentWidget() : nullptr;
        auto* box = parent ? qobject_cast<QBoxLayout*>(parent->layout()) : nullptr;
        if (box && box->indexOf(anchor) >= 0) {
            box->insertWidget(box->indexOf(anchor) + 1, profilePanel_);
        } else if (auto* own = qobject_cast<QBoxLayout*>(layout())) {
            own->insertWidget(0, profilePanel_);
        } else {
            profilePanel_->setParent(this);
        }
    }
    // A device without its folder (a page not set up from a model row) has
    // no profiles.
    if (device_->GetFolderName().empty()) return;
    profilePanel_->SetDeviceKind(device_->GetKind());
    profilePanel_->SetPaths(QString::fromStdString(device_->UserDataDir()),
                            QString::fromStdString(device_->DefaultProfilePath()));
    profilePanel_->SetTabScope(this);
    profilePanel_->Initialise();
    device_->SetProfileName(profilePanel_->GetCurrentProfileId().toStdString());
}

void CDevicePageUI::ShowFunctionSwitch(int page) {
    if (!switchesLooked_) {
        functionSwitch_ = FindControl(QStringLiteral("device_function_switch"));
        keyFunctionSwitch_ = FindControl(QStringLiteral("device_key_function_switch"));
        switchesLooked_ = true;
    }
    const FunctionSwitchPages pages = FunctionSwitchFor(page, device_->GetKind());
    ui::SelectItem(functionSwitch_, pages.function);
    if (pages.keyFunction >= 0) ui::SelectItem(keyFunctionSwitch_, pages.keyFunction);
}

void CDevicePageUI::ApplyStyle(int dpi) {
    if (dpi <= 0 || dpi == styleDpi_) return;
    styleDpi_ = dpi;
    setStyleSheet(DevicePageStyleSheet(dpi));
}

bool CDevicePageUI::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            // Put in a window, or in front of or behind the other pages.
            WatchWindow();
            QMetaObject::invokeMethod(this, [this] { UpdatePictureFollowing(); }, Qt::QueuedConnection);
            break;
        default: break;
    }
    // The window's style sheet is set again whenever its display scale
    // changes; the page's own sheet follows it.
    if (e->type() == QEvent::StyleChange && styleDpi_ != 0) {
        if (auto* window = dynamic_cast<ui::WindowImplBase*>(this->window()))
            QMetaObject::invokeMethod(this, [this, window] { ApplyStyle(window->PaintManager().GetDPI()); },
                                      Qt::QueuedConnection);
    }
    return QWidget::event(e);
}

void CDevicePageUI::SetPageShown(bool shown) {
    pageShown_ = shown;
    WatchWindow();
    UpdatePictureFollowing();
}

void CDevicePageUI::WatchWindow() {
    QWidget* top = window();
    if (top == this || top == watchedWindow_) return;
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
        if (QWindow* handle = watchedWindow_->windowHandle()) handle->removeEventFilter(this);
    }
    watchedWindow_ = top;
    top->installEventFilter(this);
    // The native window exists once the window was shown; its expose events
    // tell an unmapped window from a mapped one.
    if (QWindow* handle = top->windowHandle()) handle->installEventFilter(this);
    UpdatePictureFollowing();
}

bool CDevicePageUI::WindowSeen() const {
    const QWidget* top = window();
    // A page outside any window (being built) has nothing to judge by.
    if (top == this) return true;
    // A page behind another one, or in a hidden window, is not visible.
    if (!isVisible() || top->isMinimized()) return false;
    const QWindow* handle = top->windowHandle();
    return !handle || handle->isExposed();
}

bool CDevicePageUI::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::Show:
            // A first show makes the native window: watch its exposure too.
            if (watched == watchedWindow_)
                if (QWindow* handle = watchedWindow_->windowHandle()) {
                    handle->removeEventFilter(this);
                    handle->installEventFilter(this);
                }
            [[fallthrough]];
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            // Expose is sent before the window's state says it is exposed:
            // look once the event has been handled.
            QMetaObject::invokeMethod(this, [this] { UpdatePictureFollowing(); }, Qt::QueuedConnection);
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, e);
}

void CDevicePageUI::UpdatePictureFollowing() {
    windowSeen_ = WindowSeen();
    const bool follow = PictureFollowsFrames();
    // Nobody sees the picture: the streaming thread stores and posts no
    // frame for it, so the UI thread does no picture work at all.
    device_->SetPageShown(follow ? 1 : 0);
    if (follow) ShowShownFrame();
}

void CDevicePageUI::MarkLedChanged(QWidget* button) {
    if (std::find(changedLeds_.begin(), changedLeds_.end(), button) == changedLeds_.end())
        changedLeds_.push_back(button);
}

bool CDevicePageUI::ShowShownFrame() {
    devices::LedWord words[devices::kMaxFrameLeds];
    size_t count = 0;
    const uint64_t sequence = device_->CopyShownFrame(shownSequence_, words, devices::kMaxFrameLeds, &count);
    if (sequence == shownSequence_) return false;
    shownSequence_ = sequence;
    for (size_t i = 0; i < count; ++i) ShowLed(i, words[i]);
    // Only the buttons whose colour changed are repainted, at once and in one
    // paint per picture: a later update would cost the UI thread a second
    // wake-up per frame on some platforms (X11 paces its update requests).
    std::map<QWidget*, QRegion> areas;
    for (QWidget* w : changedLeds_) {
        if (!w->isVisible()) continue;
        if (QWidget* parent = w->parentWidget())
            areas[parent] += w->geometry();
        else
            w->repaint();
    }
    for (auto& [parent, area] : areas) parent->repaint(area);
    changedLeds_.clear();
    return true;
}

void CDevicePageUI::PostFrameShown() {
    // Streaming thread: one queued start while the picture timer is off;
    // while it runs, its next tick takes the frame, except for the frames
    // right after a change on the page, which show at once.
    for (int n = framesAtOnce_.load(); n > 0;) {
        if (!framesAtOnce_.compare_exchange_weak(n, n - 1)) continue;
        QMetaObject::invokeMethod(this, [this] { ShowShownFrame(); }, Qt::QueuedConnection);
        break;
    }
    if (picturePending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!pictureTimer_) {
                pictureTimer_ = new QTimer(this);
                pictureTimer_->setInterval(kPictureRefreshMs);
                connect(pictureTimer_, &QTimer::timeout, this, [this] {
                    if (ShowShownFrame()) return;
                    // No frame since the last tick: rest until the next one
                    // comes. A frame stored before the flag was cleared
                    // would have found it set and posted nothing.
                    pictureTimer_->stop();
                    picturePending_.store(false);
                    if (device_->CopyShownFrame(shownSequence_, nullptr, 0, nullptr) != shownSequence_ &&
                        !picturePending_.exchange(true))
                        pictureTimer_->start();
                });
            }
            ShowShownFrame();
            if (!pictureTimer_->isActive()) pictureTimer_->start();
        },
        Qt::QueuedConnection);
}

void CDevicePageUI::ShowLed(size_t index, devices::LedWord word) {
    if (index >= lightButtons_.size()) return;
    const uint32_t colour = CDeviceKeyButtonUI::MakeColorWord(word.r, word.g, word.b);
    if (CDeviceKeyButtonUI* button = lightButtons_[index];
        button && button->isVisible() && button->StoreColor(colour, word.a))
        MarkLedChanged(button);
    if (ledStrip_ && ledStrip_->isVisible() &&
        ledStrip_->StoreLed(int(index), QColor(word.r * word.a / 255, word.g * word.a / 255, word.b * word.a / 255)))
        MarkLedChanged(ledStrip_);
}

void CDevicePageUI::RefreshPanels() {
    refreshPosted_.store(false);
    ++refreshCount_;
    UpdateLinkText();
    RefreshLightPanel();
    RefreshOwnPanels();
}

void CDevicePageUI::PostRefreshPanels() {
    // One queued refresh at a time; later requests ride on it.
    if (refreshPosted_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { RefreshPanels(); }, Qt::QueuedConnection);
}

void CDevicePageUI::ShowPowerStatus(const uint8_t* status, size_t length) {
    if (!status || length < 4) return;
    if (QWidget* host = FindControl(QStringLiteral("device_page_power"))) ui::SetVisible(host, true);
    using P = protocol::PowerStatusLayout;
    const std::span<const uint8_t> block(status, length);
    wireless_ = P::Wireless::Get(block) != 0;
    // Full and on-battery are not charging.
    const bool charging = P::Charge::Get(block) == uint8_t(protocol::ChargeState::kCharging);
    const bool low = length > P::LowBattery::kOffset && P::LowBattery::Get(block) != 0;
    if (powerBadge_) powerBadge_->SetStatus(P::Battery::Get(block), charging, wireless_, low);
    UpdatePowerTip();
    UpdateLinkText();
}

QString CDevicePageUI::Translate(const QString& key) const { return TranslateOnPage(this, key); }

void CDevicePageUI::RefreshTexts() {
    ui::CResourceManager::GetInstance().ReloadText(this);
    UpdateLinkText();
    UpdatePowerTip();
    // The lighting panel's lists are composed from language keys.
    if (LightPanelView* panel = FindLightPanel(this)) panel->ReloadTexts();
    RefreshOwnTexts();
}

void CDevicePageUI::UpdatePowerTip() {
    if (!powerBadge_ || !powerBadge_->Known()) return;
    const QString pattern = Translate(powerBadge_->Charging() ? QStringLiteral("device_power_charging_tip")
                                                              : QStringLiteral("device_power_level_tip"));
    powerBadge_->setToolTip(pattern.contains(QLatin1String("%1")) ? pattern.arg(powerBadge_->Battery()) : pattern);
}

int CDevicePageUI::ShownBattery() const { return powerBadge_ && powerBadge_->Known() ? powerBadge_->Battery() : -1; }
bool CDevicePageUI::ShownCharging() const { return powerBadge_ && powerBadge_->Charging(); }
bool CDevicePageUI::ShownLow() const { return powerBadge_ && powerBadge_->Low(); }

void CDevicePageUI::UpdateLinkText() {
    QWidget* text = FindControl(QStringLiteral("device_link_text"));
    if (!text) return;
    QString state = Translate(QStringLiteral("device_link_connected_text"));
    if (auto* mouse = dynamic_cast<devices::CNadrelMouseDevice*>(device_.get());
        mouse && mouse->GetDeviceInfo().keySlots == 0)
        state = Translate(QStringLiteral("device_link_waiting_text"));
    if (powerBadge_ && powerBadge_->Known()) {
        state = Translate(wireless_ ? QStringLiteral("device_link_wireless_text")
                                    : QStringLiteral("device_link_wired_text"));
        if (powerBadge_->Charging()) state += Translate(QStringLiteral("device_link_charging_text"));
    }
    ui::SetText(text, state);
}

namespace {

// The page and device classes that layouts and device model rows name. A
// kind whose model is not written yet gets the base page and device, which
// show the device and send it nothing.
template <typename Page, typename Device>
CDevicePageUI* MakePage(const char* name) {
    if constexpr (std::is_same_v<Page, CDevicePageUI>)
        return new CDevicePageUI(std::make_unique<Device>(), QString::fromLatin1(name));
    else
        return new Page(std::make_unique<Device>());
}

struct PageFactory {
    const char* className;
    CDevicePageUI* (*make)(const char* className);
};

constexpr PageFactory kPageFactories[] = {
    {"CNadrelMouseDevice", MakePage<CMouseDevicePageUI, devices::CNadrelMouseDevice>},
    {"CNadrelUSBDevice", MakePage<CDevicePageUI, devices::CNadrelUSBDevice>},
    {"CNadrelKeyboardDevice", MakePage<CKeyboardDevicePageUI, devices::CNadrelKeyboardDevice>},
    {"CNadrelMousePadDevice", MakePage<CMousePadDevicePageUI, devices::CNadrelMousePadDevice>},
    {"CNadrelVI6533Device", MakePage<CHeadsetDevicePageUI, audio::CNadrelVI6533Device>},
};

}  // namespace

CDevicePageUI* CreateDevicePage(const QString& className) {
    for (const PageFactory& factory : kPageFactories)
        if (className.compare(QLatin1String(factory.className), Qt::CaseInsensitive) == 0)
            return factory.make(factory.className);
    return nullptr;
}

QString DevicePageStyleSheet(int dpi) {
    QFile file(ui::CPaintManagerUI::GetResourcePath() + QStringLiteral("style/devicepage.qss"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("url(\""), QStringLiteral("url(\"") + ui::CPaintManagerUI::GetResourcePath());
    if (dpi == 96 || dpi <= 0) return text;
    static const QRegularExpression px(QStringLiteral("(\\d+)px"));
    QString out;
    qsizetype last = 0;
    for (auto it = px.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += QString::number(m.captured(1).toInt() * dpi / 96) + QStringLiteral("px");
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

}  // namespace nx::pages
