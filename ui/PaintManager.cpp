/*
 * Keeps the folder and display-scale settings in file statics shared by every manager, and for one
 * window turns the signals and some events of attached widgets into TNotifyUI notifications for
 * its notifiers. AttachDialog and AttachSubTree hook each widget once, connecting signals by
 * widget type and installing this object as event filter where focus, hover or resize matter.
 * Timers are kept per control and id and come back through FireTimer. Scaling saves each widget's
 * 96-dpi sizes as dynamic properties on first hook and derives every later size from them, so
 * SetDPI can run repeatedly. Init and AttachDialog must set window_ and root_ before FindControl,
 * SetDPI or the resize notification can use them.
 */
#include "ui/PaintManager.h"

#include "ui/ColorPaletteUI.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <iterator>

namespace nx::ui {
namespace {

QString g_instancePath;
QString g_resourcePath;
int g_resourceType = 1;
int g_allDpi = 96;
// Every live manager, added by its constructor and removed by its destructor, so SetAllDPI reaches
// each one.
QList<CPaintManagerUI*> g_managers;

// Dynamic property names set on widgets: one marks a widget as hooked, the others hold its sizes
// as captured at 96 dpi.
const char kHooked[] = "_nxHooked";
const char kBaseMin[] = "_nxBaseMin";
const char kBaseMax[] = "_nxBaseMax";
const char kBaseIcon[] = "_nxBaseIcon";
const char kBaseMargins[] = "_nxBaseMargins";
const char kBaseSpacing[] = "_nxBaseSpacing";

// An empty path stays empty, so an unset folder does not turn into "/".
QString WithSlash(QString path) {
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// Walks from the widget up through its parents and returns the first non-empty "virtualwnd"
// property; a null widget or no marked ancestor gives an empty name.
QString VirtualWndOf(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        const QString name = w->property("virtualwnd").toString();
        if (!name.isEmpty()) return name;
    }
    return {};
}

QSize ScaledSize(QSize base, int dpi) {
    // Unbounded dimensions stay QWIDGETSIZE_MAX; others scale with truncation, e.g. 40 at 144 dpi
    // becomes 40*144/96 = 60, and 25 at 120 becomes 31.
    auto scale = [dpi](int v) { return v >= QWIDGETSIZE_MAX ? v : v * dpi / 96; };
    return {scale(base.width()), scale(base.height())};
}

}  // namespace

// Starts at the process-wide scale, so a manager made after SetAllDPI(144) scales its controls at
// 144 from the first hook.
CPaintManagerUI::CPaintManagerUI(QObject* parent) : QObject(parent), dpi_(g_allDpi) {
    g_managers.push_back(this);
}

CPaintManagerUI::~CPaintManagerUI() { g_managers.removeAll(this); }

void CPaintManagerUI::SetInstancePath(const QString& path) { g_instancePath = WithSlash(path); }

QString CPaintManagerUI::GetInstancePath() {
    // With no path set and an application object present, the executable's folder is returned
    // without being stored.
    if (g_instancePath.isEmpty() && QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    return g_instancePath;
}

void CPaintManagerUI::SetResourcePath(const QString& path) { g_resourcePath = WithSlash(path); }
QString CPaintManagerUI::GetResourcePath() { return g_resourcePath; }
void CPaintManagerUI::SetResourceType(int type) { g_resourceType = type; }
int CPaintManagerUI::GetResourceType() { return g_resourceType; }

int CPaintManagerUI::MessageLoop() { return QApplication::exec(); }

void CPaintManagerUI::SetAllDPI(int dpi) {
    g_allDpi = dpi;
    for (CPaintManagerUI* pm : QList<CPaintManagerUI*>(g_managers)) pm->SetDPI(dpi);
}

int CPaintManagerUI::GetAllDPI() { return g_allDpi; }

bool CPaintManagerUI::IsSkinDPI(int dpi) {
    static constexpr int kScales[] = {48, 72, 96, 120, 144, 168, 192};
    return std::find(std::begin(kScales), std::end(kScales), dpi) != std::end(kScales);
}

void CPaintManagerUI::Init(QWidget* window) { window_ = window; }

void CPaintManagerUI::AttachDialog(QWidget* root) {
    // root_ is set before hooking so HookControl recognises the root and installs the resize
    // filter on it.
    root_ = root;
    AttachSubTree(root);
}

void CPaintManagerUI::AttachSubTree(QWidget* tree) {
    if (!tree) return;
    HookControl(tree);
    // findChildren is recursive; widgets already hooked are skipped by HookControl, so attaching a
    // tree again adds no duplicate connections.
    for (QWidget* w : tree->findChildren<QWidget*>()) HookControl(w);
}

QWidget* CPaintManagerUI::FindControl(const QString& name) const {
    // The paint window is searched when set, else the root; findChild returns the first descendant
    // with that object name.
    QWidget* top = window_ ? window_ : root_;
    if (!top || name.isEmpty()) return nullptr;
    if (top->objectName() == name) return top;
    return top->findChild<QWidget*>(name);
}

bool CPaintManagerUI::SetTimer(QWidget* control, UINT id, int elapseMs) {
    // A negative period is refused; zero is accepted and makes QTimer fire whenever the event loop
    // has no other events to process.
    if (!control || elapseMs < 0) return false;
    const auto key = qMakePair(control, id);
    // An existing timer for the same control and id is reused, so start below only sets its new
    // period and restarts it.
    QTimer* timer = timers_.value(key);
    if (!timer) {
        timer = new QTimer(control);  // dies with its control
        timers_.insert(key, timer);
        connect(timer, &QTimer::timeout, this, [this, control, id] { FireTimer(control, id); });
        // Dies with its control: forget it, unless the id was set again meanwhile.
        connect(timer, &QObject::destroyed, this, [this, key, timer] {
            if (timers_.value(key) == timer) timers_.remove(key);
        });
    }
    timer->start(elapseMs);
    return true;
}

bool CPaintManagerUI::KillTimer(QWidget* control, UINT id) {
    QTimer* timer = timers_.take(qMakePair(control, id));
    if (!timer) return false;
    timer->stop();
    // Disconnecting the manager drops both lambdas, and the timer is freed later from the event
    // loop rather than at once.
    timer->disconnect(this);
    timer->deleteLater();
    return true;
}

void CPaintManagerUI::KillTimers(QWidget* control) {
    // keys() returns a copy, so KillTimer may erase entries while the loop runs.
    for (const auto& key : timers_.keys())
        if (key.first == control) KillTimer(control, key.second);
}

bool CPaintManagerUI::HasTimer(QWidget* control, UINT id) const {
    return timers_.contains(qMakePair(control, id));
}

void CPaintManagerUI::FireTimer(QWidget* control, UINT id) {
    // A control implementing IControlTimer gets DoTimer(id) directly and no notification is sent;
    // any other control produces a "timer" notification with the id in wParam.
    if (auto* target = dynamic_cast<IControlTimer*>(control))
        target->DoTimer(id);
    else
        SendNotify(control, QStringLiteral("timer"), id, 0);
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    if (!notifier || notifiers_.contains(notifier)) return false;
    notifiers_.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    return notifiers_.removeAll(notifier) > 0;
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    if (!filter || filters_.contains(filter)) return false;
    filters_.push_back(filter);
    return true;
}

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    return filters_.removeAll(filter) > 0;
}

LRESULT CPaintManagerUI::FilterMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // Filters run in insertion order over a copy of the list; bHandled is reset before each, and
    // the first one that sets it ends the run with its result. With no taker the result is 0 and
    // bHandled is false.
    for (IMessageFilterUI* filter : QList<IMessageFilterUI*>(filters_)) {
        bHandled = false;
        const LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, bHandled);
        if (bHandled) return result;
    }
    bHandled = false;
    return 0;
}

void CPaintManagerUI::SendNotify(QWidget* sender, const QString& type, WPARAM wParam,
                                 LPARAM lParam, bool async) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    // A null sender gives an empty name and an empty virtual window, which CNotifyPump::NotifyPump
    // routes to its own map.
    msg.senderName = sender ? sender->objectName() : QString();
    msg.sVirtualWnd = VirtualWndOf(sender);
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(std::move(msg), async);
}

void CPaintManagerUI::SendNotify(TNotifyUI msg, bool async) {
    if (async) {
        // The message is copied into the lambda and sent synchronously once the event loop of this
        // object's thread runs the queued call.
        QMetaObject::invokeMethod(
            this, [this, msg]() mutable { SendNotify(std::move(msg), false); },
            Qt::QueuedConnection);
        return;
    }
    // Notifiers are called over a copy and rechecked, so one removed by an earlier notifier in the
    // same round is skipped, and one added during the round waits for the next notification.
    for (INotifyUI* notifier : QList<INotifyUI*>(notifiers_)) {
        if (notifiers_.contains(notifier)) notifier->Notify(msg);
    }
}

void CPaintManagerUI::SetOptionGroup(QAbstractButton* option, const QString& group) {
    if (!option) return;
    // The option always leaves its previous group first; an empty name leaves it ungrouped.
    if (QButtonGroup* old = option->group()) old->removeButton(option);
    if (group.isEmpty()) return;
    // A group is one per scope: a widget marked "optionscope" (a device page)
    // holds its own, so that the same layout made twice (a page per device)
    // does not make its tabs exclusive across the pages.
    QString key = group;
    for (QWidget* w = option->parentWidget(); w; w = w->parentWidget())
        if (w->property("optionscope").toBool()) {
            // Example: group "tabs" under a scope widget becomes "tabs@" followed by that widget's
            // address in hex, so each scope gets its own group.
            key += QLatin1Char('@') + QString::number(quintptr(w), 16);
            break;
        }
    // The reference inserts an empty slot for a new key; the group is created on first use and
    // parented to the manager.
    QButtonGroup*& g = groups_[key];
    if (!g) {
        g = new QButtonGroup(this);
        g->setExclusive(true);
    }
    option->setCheckable(true);
    g->addButton(option);
}

void CPaintManagerUI::HookControl(QWidget* w) {
    if (w->property(kHooked).toBool()) return;
    w->setProperty(kHooked, true);
    ScaleControl(w);

    // Only the first matching branch connects signals; a widget matching none still gets scaling,
    // the context-menu hook and, if it is the root, the resize filter.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { SendNotify(button, QStringLiteral("click")); });
        // toggled only fires for checkable buttons; wParam is 1 when checked and 0 when cleared.
        connect(button, &QAbstractButton::toggled, this, [this, button](bool on) {
            SendNotify(button, QStringLiteral("selectchanged"), on ? 1 : 0);
        });
        const QString group = button->property("group").toString();
        if (!group.isEmpty()) SetOptionGroup(button, group);
        button->installEventFilter(this);
    } else if (auto* palette = qobject_cast<CColorPaletteUI*>(w)) {
        connect(palette, &CColorPaletteUI::colorChanged, this,
                [this, palette](uint argb) { SendNotify(palette, QStringLiteral("colorchanged"), WPARAM(argb)); });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int index) {
            SendNotify(combo, QStringLiteral("itemselect"), WPARAM(index));
        });
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        connect(list, &QListWidget::currentRowChanged, this, [this, list](int row) {
            SendNotify(list, QStringLiteral("itemselect"), WPARAM(row));
        });
        connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
            SendNotify(list, QStringLiteral("itemclick"), WPARAM(list->row(item)));
        });
        connect(list, &QListWidget::itemActivated, this, [this, list](QListWidgetItem* item) {
            SendNotify(list, QStringLiteral("itemactivate"), WPARAM(list->row(item)));
        });
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
        connect(slider, &QAbstractSlider::valueChanged, this, [this, slider](int value) {
            SendNotify(slider, QStringLiteral("valuechanged"), WPARAM(value));
        });
        // sliderMoved fires only while the user drags, and valueChanged also fires then when
        // tracking is on, so one drag can produce both notifications.
        connect(slider, &QAbstractSlider::sliderMoved, this, [this, slider](int value) {
            SendNotify(slider, QStringLiteral("movevaluechanged"), WPARAM(value));
        });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        connect(edit, &QLineEdit::textChanged, this,
                [this, edit] { SendNotify(edit, QStringLiteral("textchanged")); });
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { SendNotify(edit, QStringLiteral("return")); });
        edit->installEventFilter(this);
    }
    if (w->property("contextmenu").toBool()) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu notification carries the click point in screen coordinates: x in wParam, y in
        // lParam.
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& pos) {
            const QPoint global = w->mapToGlobal(pos);
            SendNotify(w, QStringLiteral("menu"), WPARAM(global.x()), LPARAM(global.y()));
        });
    }
    if (w == root_) w->installEventFilter(this);
}

bool CPaintManagerUI::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Events are only observed: the filter always returns false, so every event still reaches its
    // widget.
    if (!w) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            if (qobject_cast<QLineEdit*>(w)) SendNotify(w, QStringLiteral("setfocus"));
            break;
        case QEvent::FocusOut:
            if (qobject_cast<QLineEdit*>(w)) SendNotify(w, QStringLiteral("killfocus"));
            break;
        case QEvent::Enter:
            if (qobject_cast<QAbstractButton*>(w)) SendNotify(w, QStringLiteral("msenter"));
            break;
        case QEvent::Leave:
            if (qobject_cast<QAbstractButton*>(w)) SendNotify(w, QStringLiteral("msleave"));
            break;
        case QEvent::Resize:
            if (w == root_) SendNotify(w, QStringLiteral("windowsize"));
            break;
        default:
            break;
    }
    return false;
}

void CPaintManagerUI::ScaleControl(QWidget* w) {
    // Sizes given by the layout are at 96; remember them once and derive
    // every scaled size from them.
    if (!w->property(kBaseMin).isValid()) {
        w->setProperty(kBaseMin, w->minimumSize());
        w->setProperty(kBaseMax, w->maximumSize());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            w->setProperty(kBaseIcon, button->iconSize());
        if (QLayout* layout = w->layout()) {
            const QMargins m = layout->contentsMargins();
            // The four margins are stored in a QRect's fields as left, top, right, bottom, not as
            // a geometry.
            w->setProperty(kBaseMargins, QRect(m.left(), m.top(), m.right(), m.bottom()));
            w->setProperty(kBaseSpacing, layout->spacing());
        }
    }
    // At 96 dpi a widget never scaled is left untouched; once scaled it is flagged, so a later
    // return to 96 restores its base sizes.
    if (dpi_ == 96 && !w->property("_nxScaled").toBool()) return;
    w->setProperty("_nxScaled", true);
    const QSize min = w->property(kBaseMin).toSize();
    const QSize max = w->property(kBaseMax).toSize();
    // A zero minimum and an unbounded maximum are left as they are rather than rewritten.
    if (min.width() > 0 || min.height() > 0) w->setMinimumSize(ScaledSize(min, dpi_));
    if (max.width() < QWIDGETSIZE_MAX || max.height() < QWIDGETSIZE_MAX)
        w->setMaximumSize(ScaledSize(max, dpi_));
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setIconSize(ScaledSize(w->property(kBaseIcon).toSize(), dpi_));
    if (QLayout* layout = w->layout()) {
        const QRect m = w->property(kBaseMargins).toRect();
        layout->setContentsMargins(Scale(m.x()), Scale(m.y()), Scale(m.width()), Scale(m.height()));
        const int spacing = w->property(kBaseSpacing).toInt();
        if (spacing >= 0) layout->setSpacing(Scale(spacing));
    }
}

void CPaintManagerUI::SetDPI(int dpi) {
    // Non-positive and unchanged values are ignored, which also keeps old non-zero for the
    // division in the resize below.
    if (dpi <= 0 || dpi == dpi_) return;
    const int old = dpi_;
    dpi_ = dpi;
    if (root_) {
        ScaleControl(root_);
        // Only hooked descendants are rescaled, so widgets created later but never attached keep
        // their unscaled sizes.
        for (QWidget* w : root_->findChildren<QWidget*>()) {
            if (w->property(kHooked).toBool()) ScaleControl(w);
        }
    }
    if (!styleSheet_.isEmpty() && window_) window_->setStyleSheet(ScaledStyleSheet(styleSheet_, dpi_));
    // The window keeps its proportion: 800x600 at 96 moved to 144 becomes 1200x900.
    if (window_) window_->resize(window_->width() * dpi_ / old, window_->height() * dpi_ / old);
}

void CPaintManagerUI::SetStyleSheetTemplate(const QString& styleSheet) {
    styleSheet_ = styleSheet;
    if (window_) window_->setStyleSheet(ScaledStyleSheet(styleSheet_, dpi_));
}

bool CPaintManagerUI::LoadStyleSheet(const QString& file) {
    // A leading '/' marks an absolute path; anything else is read from the resource folder.
    QFile f(file.startsWith(QLatin1Char('/')) ? file : GetResourcePath() + file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(f.readAll());
    // Images in the style sheet are named relative to the resource folder.
    text.replace(QStringLiteral("url(\""), QStringLiteral("url(\"") + GetResourcePath());
    SetStyleSheetTemplate(text);
    return true;
}

// Each number directly before px is scaled with truncation: at 120 dpi "12px" becomes "15px" and
// "13px" becomes "16px", since 13*120/96 = 16.25.
QString CPaintManagerUI::ScaledStyleSheet(const QString& styleSheet, int dpi) {
    if (dpi == 96) return styleSheet;
    static const QRegularExpression px(QStringLiteral("(\\d+)px"));
    QString out;
    out.reserve(styleSheet.size());
    qsizetype last = 0;
    for (auto it = px.globalMatch(styleSheet); it.hasNext();) {
        const auto m = it.next();
        out += styleSheet.mid(last, m.capturedStart() - last);
        out += QString::number(m.captured(1).toInt() * dpi / 96) + QStringLiteral("px");
        last = m.capturedEnd();
    }
    out += styleSheet.mid(last);
    return out;
}

void CPaintManagerUI::NeedUpdate() {
    if (window_) window_->update();
}

}  // namespace nx::ui
