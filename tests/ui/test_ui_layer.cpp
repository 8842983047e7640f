// The toolkit layer: layouts and the control-creation callback, notifications
// from widget signals, control timers, text ids, modal runs and messages from
// other threads, display scale, option groups and menus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "ui/ControlFactory.h"
#include "ui/Controls.h"
#include "ui/DialogBuilder.h"
#include "ui/MenuWnd.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/WindowImplBase.h"

using namespace nx::ui;

namespace {

// Builds a Designer .ui document whose root widget, of class rootClass, holds a QVBoxLayout. The
// arg call fills %1, %2 and %3 in argument order, so body becomes the layout's items and rootProps
// becomes the root's own properties, even though %3 comes first in the text.
QString UiFile(const QString& rootClass, const QString& body, const QString& rootProps = {}) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>T</class>"
               "<widget class=\"%1\" name=\"root\">%3<layout class=\"QVBoxLayout\" name=\"l\">%2"
               "</layout></widget></ui>")
        .arg(rootClass, body, rootProps);
}

// One layout item holding a widget of class cls named name, with props pasted in as raw property
// XML.
QString Item(const QString& cls, const QString& name, const QString& props = {}) {
    return QStringLiteral("<item><widget class=\"%1\" name=\"%2\">%3</widget></item>").arg(cls, name, props);
}

// With dynamic set, stdset="0" marks the property as not one the class declares. It then arrives
// as a dynamic property, which is how textid, tooltipid, group, optionscope and styleSheetFile
// reach the layer under test.
QString StringProp(const QString& name, const QString& value, bool dynamic = false) {
    return QStringLiteral("<property name=\"%1\"%3><string>%2</string></property>")
        .arg(name, value, dynamic ? QStringLiteral(" stdset=\"0\"") : QString());
}

// Sets the same size as both minimum and maximum, which pins the widget. FixedSize(100, 40), for
// example, is the 100×40 the scale test starts from.
QString FixedSize(int w, int h) {
    return QStringLiteral(
               "<property name=\"minimumSize\"><size><width>%1</width><height>%2</height></size></property>"
               "<property name=\"maximumSize\"><size><width>%1</width><height>%2</height></size></property>")
        .arg(w)
        .arg(h);
}

// Polls the event loop in 10 ms slices until done() holds or ms milliseconds pass. done() is read
// once more at the end, so a condition met on the last pass still counts. With done always false,
// it serves as a plain pump of events for ms milliseconds.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A skin folder of its own for each test.
class UiLayerTest : public ::testing::Test {
protected:
    // Each test gets its own temporary skin folder as the resource path. Release is called on the
    // shared resource-manager singleton here and in TearDown, so every test starts and ends with
    // it released.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        CPaintManagerUI::SetResourcePath(dir_.path());
        CResourceManager::GetInstance().Release();
    }
    void TearDown() override { CResourceManager::GetInstance().Release(); }

    // Writes text as UTF-8 under the skin folder and creates the parent folders first, so
    // "XML/page.xml" creates XML/. A failed ASSERT here leaves only Write, not the calling test.
    void Write(const QString& relative, const QString& text) {
        const QString path = dir_.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    QTemporaryDir dir_;
};

// Two empty subclasses that the builder test tells apart with dynamic_cast, to learn whether the
// callback or the factory made a widget.
class FancyWidget : public QWidget {};
class RegisteredWidget : public QWidget {};

// Records every class name the builder asks about. It returns a widget only for "FancyThing"; for
// any other name it returns nullptr, which lets the builder go on to the factory.
struct RecordingCallback : IDialogBuilderCallback {
    QStringList asked;
    QWidget* CreateControl(const QString& className) override {
        asked << className;
        return className == QLatin1String("FancyThing") ? new FancyWidget : nullptr;
    }
};

// Keeps a copy of every notification. Count adds the result of each type comparison (true counts
// as 1) to tally one type.
struct NotifyLog : INotifyUI {
    QList<TNotifyUI> seen;
    void Notify(TNotifyUI& msg) override { seen << msg; }
    int Count(const QString& type) const {
        int n = 0;
        for (const auto& m : seen) n += m.sType == type;
        return n;
    }
};

// A window whose skin file is the given layout. It answers WM_USER + 5 with twice its wParam and
// records the thread that handled it. For a menu click it reads the item name from the command
// block passed in wParam and frees that block with pm_.DeletePtr.
class TestWnd : public WindowImplBase {
public:
    explicit TestWnd(QString layout) : layout_(std::move(layout)) {}
    QString WindowClassName() const override { return QStringLiteral("TestWnd"); }
    QString SkinFile() override { return layout_; }
    LRESULT OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) override {
        if (uMsg == WM_USER + 5) {
            handledOnThread = QThread::currentThread();
            bHandled = true;
            // The modal test sends 21, so the sender gets 42 back.
            return LRESULT(wParam) * 2;
        }
        if (uMsg == CMenuWnd::kMenuClickMessage) {
            // wParam carries a pointer to a MenuCmd. Only szName is read, bounded by the field's
            // size, before the block is deleted.
            auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
            menuItem = MenuCmd::Read(cmd->szName, std::size(cmd->szName));
            pm_.DeletePtr(cmd);
            bHandled = true;
        }
        return 0;
    }
    QThread* handledOnThread = nullptr;
    QString menuItem;

private:
    QString layout_;
};

TEST_F(UiLayerTest, BuilderAsksCallbackThenFactoryForUnknownClasses) {
    // A class name that neither Qt nor the callback knows, registered with the factory as the last
    // way to create it.
    CControlFactory::GetInstance().RegistControl(QStringLiteral("CRegisteredUI"),
                                                 [] { return new RegisteredWidget; });
    Write("XML/page.xml", UiFile("QWidget", Item("QPushButton", "ok") + Item("FancyThing", "fancy") +
                                                Item("CRegisteredUI", "registered")));
    // The resource list maps the id XML_PAGE to the file, so Create can be given the id instead of
    // a path.
    Write("res.xml", "<Res><XML id=\"XML_PAGE\" path=\"XML/page.xml\"/></Res>");
    ASSERT_TRUE(CResourceManager::GetInstance().LoadResource(QStringLiteral("res.xml")));

    RecordingCallback callback;
    CDialogBuilder builder;
    std::unique_ptr<QWidget> root(builder.Create(QStringLiteral("XML_PAGE"), &callback));
    ASSERT_TRUE(root) << builder.ErrorString().toStdString();
    // The loader falls back silently to a base class, so check the real types.
    EXPECT_NE(dynamic_cast<FancyWidget*>(root->findChild<QWidget*>("fancy")), nullptr);
    EXPECT_NE(dynamic_cast<RegisteredWidget*>(root->findChild<QWidget*>("registered")), nullptr);
    EXPECT_NE(root->findChild<QPushButton*>("ok"), nullptr);
    // The callback is asked only for the two unknown classes, in layout order. QPushButton never
    // reaches it.
    EXPECT_EQ(callback.asked, (QStringList{"FancyThing", "CRegisteredUI"}));

    // Paths with either separator, and a missing file, which builds nothing.
    EXPECT_NE(std::unique_ptr<QWidget>(builder.Create(QStringLiteral("XML\\page.xml"))), nullptr);
    // A file that does not exist yields null and leaves a message in ErrorString.
    EXPECT_EQ(builder.Create(QStringLiteral("XML/none.xml")), nullptr);
    EXPECT_FALSE(builder.ErrorString().isEmpty());
}

TEST_F(UiLayerTest, WidgetSignalsBecomeNotificationsWithTheirSender) {
    Write("w.xml", UiFile("QWidget", Item("QPushButton", "plain") +
                                         Item("QPushButton", "option", "<property name=\"checkable\"><bool>true</bool></property>") +
                                         Item("QComboBox", "combo") + Item("QSlider", "slider") +
                                         Item("QLineEdit", "edit")));
    TestWnd window(QStringLiteral("w.xml"));
    ASSERT_TRUE(window.Create(nullptr, "t", 0, 0, 300, 300));
    NotifyLog log;
    window.PaintManager().AddNotifier(&log);
    auto* combo = window.PaintManager().FindControl<QComboBox>("combo");
    // The combo gets three items so that index 2 exists for its case below.
    combo->addItems({"a", "b", "c"});

    struct Case {
        const char* sender;
        std::function<void()> act;
        const char* type;
        WPARAM wParam;
    };
    // Each case acts on one widget and expects one notification from it. The option button is
    // clicked twice: wParam 1 when it becomes checked, 0 when it is unchecked. The combo reports
    // the new index (2) and the slider its value (7). Moving the slider while it is held down,
    // then releasing it, gives movevaluechanged with the position (9).
    const Case cases[] = {
        {"plain", [&] { window.PaintManager().FindControl<QPushButton>("plain")->click(); }, "click", 0},
        {"option", [&] { window.PaintManager().FindControl<QPushButton>("option")->click(); }, "selectchanged", 1},
        {"option", [&] { window.PaintManager().FindControl<QPushButton>("option")->click(); }, "selectchanged", 0},
        {"combo", [&] { combo->setCurrentIndex(2); }, "itemselect", 2},
        {"slider", [&] { window.PaintManager().FindControl<QSlider>("slider")->setValue(7); }, "valuechanged", 7},
        {"slider", [&] {
             auto* slider = window.PaintManager().FindControl<QSlider>("slider");
             slider->setSliderDown(true);
             slider->setSliderPosition(9);
             slider->setSliderDown(false);
         }, "movevaluechanged", 9},
        {"edit", [&] { window.PaintManager().FindControl<QLineEdit>("edit")->setText("x"); }, "textchanged", 0},
    };
    // The log is cleared before each act, and any matching entry passes, so other notifications
    // sent by the same act do not fail the case.
    for (const Case& c : cases) {
        log.seen.clear();
        c.act();
        bool found = false;
        for (const TNotifyUI& m : log.seen)
            if (m.sType == QLatin1String(c.type) && m.senderName == QLatin1String(c.sender) &&
                m.wParam == c.wParam)
                found = true;
        EXPECT_TRUE(found) << c.sender << " " << c.type;
    }

    // Focus changes of an edit; the window's first show says "windowinit".
    log.seen.clear();
    // Showing the window is what makes it send "windowinit". That notification may come later
    // through the event loop, hence the WaitFor at the end.
    window.show();
    auto* edit = window.PaintManager().FindControl<QLineEdit>("edit");
    // Focus events are sent straight to the edit, so the notifications arrive at once without the
    // edit really taking focus.
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &in);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(log.Count("setfocus"), 1);
    EXPECT_EQ(log.Count("killfocus"), 1);
    EXPECT_TRUE(WaitFor([&] { return log.Count("windowinit") == 1; }));
}

// A control that takes its own timer calls through IControlTimer, recording each id and the thread
// it ran on.
class TimerTarget : public QWidget, public IControlTimer {
public:
    void DoTimer(UINT id) override {
        fired.push_back(id);
        onThread = QThread::currentThread();
    }
    std::vector<UINT> fired;
    QThread* onThread = nullptr;
};

TEST_F(UiLayerTest, ControlTimersComeBackToTheirControlOnTheUiThread) {
    Write("w.xml", UiFile("QWidget", Item("QLabel", "plain")));
    TestWnd window(QStringLiteral("w.xml"));
    ASSERT_TRUE(window.Create(nullptr, "t", 0, 0, 100, 100));
    CPaintManagerUI& pm = window.PaintManager();
    NotifyLog log;
    pm.AddNotifier(&log);

    // Parenting to the window makes the window delete the target.
    auto* target = new TimerTarget;
    target->setParent(&window);
    ASSERT_TRUE(pm.SetTimer(target, 1000, 5));
    // The QLabel has no DoTimer, and its firing is expected as a "timer" notification with the id
    // (1002) as wParam and "plain" as the sender.
    ASSERT_TRUE(pm.SetTimer(pm.FindControl("plain"), 1002, 5));
    // Waiting for three firings shows that a timer repeats until it is killed.
    EXPECT_TRUE(WaitFor([&] { return target->fired.size() >= 3 && log.Count("timer") >= 1; }));
    EXPECT_EQ(target->fired.front(), 1000u);
    EXPECT_EQ(target->onThread, QThread::currentThread());
    EXPECT_EQ(log.seen.front().wParam, 1002u);
    EXPECT_EQ(log.seen.front().senderName, QStringLiteral("plain"));

    // The first kill succeeds. After a 40 ms pump the count is unchanged, and a second kill of the
    // same id returns false.
    EXPECT_TRUE(pm.KillTimer(target, 1000));
    const size_t fired = target->fired.size();
    WaitFor([] { return false; }, 40);
    EXPECT_EQ(target->fired.size(), fired);
    EXPECT_FALSE(pm.KillTimer(target, 1000));

    // The one-shot pattern: a timer killed and set again from its own firing.
    struct OneShot : QWidget, IControlTimer {
        CPaintManagerUI* pm = nullptr;
        int fired = 0;
        void DoTimer(UINT id) override {
            pm->KillTimer(this, id);
            if (++fired < 3) pm->SetTimer(this, id, 2);
        }
    } oneShot;
    oneShot.pm = &pm;
    pm.SetTimer(&oneShot, 1001, 2);
    EXPECT_TRUE(WaitFor([&] { return oneShot.fired == 3; }));
    WaitFor([] { return false; }, 30);
    EXPECT_EQ(oneShot.fired, 3);
    EXPECT_FALSE(pm.HasTimer(&oneShot, 1001));

    // A control that goes away takes its timers with it.
    QLabel* plain = pm.FindControl<QLabel>("plain");
    // After the label is deleted, no timer is reported for it. The pointer is no longer
    // dereferenced by the test.
    delete plain;
    EXPECT_FALSE(pm.HasTimer(plain, 1002));
    WaitFor([] { return false; }, 20);
}

TEST_F(UiLayerTest, TextIdsResolveFromLanguageFilesThenTheQueryInterface) {
    // Only "hello" has a translation, so each label below tests a different route.
    Write("lan.xml", "<Language><Text id=\"hello\" value=\"Bonjour\"/></Language>");
    // known resolves through the language file to "Bonjour". unknown has an id found nowhere and
    // keeps "Keep". asked is answered by the query interface. untagged has no id. tipped gets its
    // tooltip through tooltipid.
    Write("w.xml", UiFile("QWidget", Item("QLabel", "known", StringProp("text", "Hello") + StringProp("textid", "hello", true)) +
                                         Item("QLabel", "unknown", StringProp("text", "Keep") + StringProp("textid", "nothing", true)) +
                                         Item("QLabel", "asked", StringProp("text", "Ask") + StringProp("textid", "asked_id", true)) +
                                         Item("QLabel", "untagged", StringProp("text", "Plain")) +
                                         Item("QLabel", "tipped", StringProp("toolTip", "Hi") + StringProp("tooltipid", "hello", true))));
    struct Query : IQueryControlText {
        // Returns an empty string for ids it does not know, and the unknown label shows that this
        // leaves the text as it was.
        QString QueryControlText(const QString& id, const QString&) override {
            return id == QLatin1String("asked_id") ? QStringLiteral("From query") : QString();
        }
    } query;
    CResourceManager& rm = CResourceManager::GetInstance();
    ASSERT_TRUE(rm.LoadLanguage(QStringLiteral("lan.xml")));
    // A language file that does not exist returns false.
    EXPECT_FALSE(rm.LoadLanguage(QStringLiteral("absent.xml")));
    rm.SetTextQueryInterface(&query);
    std::unique_ptr<QWidget> root(CDialogBuilder().Create(QStringLiteral("w.xml")));
    ASSERT_TRUE(root);
    // Texts are applied by ReloadText after the widgets are built.
    rm.ReloadText(root.get());
    EXPECT_EQ(GetText(root->findChild<QWidget*>("known")), "Bonjour");
    EXPECT_EQ(GetText(root->findChild<QWidget*>("unknown")), "Keep");
    EXPECT_EQ(GetText(root->findChild<QWidget*>("asked")), "From query");
    EXPECT_EQ(GetText(root->findChild<QWidget*>("untagged")), "Plain");
    EXPECT_EQ(root->findChild<QWidget*>("tipped")->toolTip(), "Bonjour");
    // The query object is a local, so it is detached from the singleton before it goes out of
    // scope.
    rm.SetTextQueryInterface(nullptr);
}

TEST_F(UiLayerTest, ModalRunReturnsTheCloseCodeAndWorkersReachTheUiThread) {
    Write("w.xml", UiFile("QWidget", Item("QLabel", "x")));
    TestWnd window(QStringLiteral("w.xml"));
    ASSERT_TRUE(window.Create(nullptr, "t", 0, 0, 100, 100));
    LRESULT sent = 0;
    std::thread worker;
    // The single shot fires inside ShowModal's event loop, so the worker starts only once the
    // modal run is under way.
    QTimer::singleShot(10, &window, [&] {
        worker = std::thread([&] {
            // SendMessage waits until the UI thread has run OnCustomMessage. That gives 21 × 2 =
            // 42, and handledOnThread is the main thread.
            sent = window.SendMessage(WM_USER + 5, 21, 0);  // waits for the UI thread
            window.Close(7);                                 // posted
        });
    });
    // The posted Close(7) ends the modal loop with 7. The worker is joined afterwards, while sent
    // is still in scope.
    EXPECT_EQ(window.ShowModal(), 7);
    worker.join();
    EXPECT_EQ(sent, 42);
    EXPECT_EQ(window.handledOnThread, QThread::currentThread());
    // After the modal run closes, the window is destroyed and hidden.
    EXPECT_TRUE(window.IsDestroyed());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(UiLayerTest, DisplayScaleScalesSizesAndStyleAndComesBackExactly) {
    Write("style.qss", "QLabel { font-size: 10px; padding: 3px; }");
    Write("w.xml", UiFile("QWidget", Item("QLabel", "box", FixedSize(100, 40)),
                          StringProp("styleSheetFile", "style.qss", true)));
    TestWnd window(QStringLiteral("w.xml"));
    ASSERT_TRUE(window.Create(nullptr, "t", 0, 0, 400, 200));
    QWidget* box = window.PaintManager().FindControl("box");
    EXPECT_EQ(window.styleSheet(), "QLabel { font-size: 10px; padding: 3px; }");

    // 144 against the 96 base is a factor of 1.5: 100×40 becomes 150×60, 400×200 becomes 600×300,
    // 10px becomes 15px and 30 becomes 45. For padding, 3 × 1.5 = 4.5 comes out as 4px.
    window.Scale(144);
    EXPECT_EQ(box->minimumSize(), QSize(150, 60));
    EXPECT_EQ(box->maximumSize(), QSize(150, 60));
    EXPECT_EQ(window.size(), QSize(600, 300));
    EXPECT_EQ(window.styleSheet(), "QLabel { font-size: 15px; padding: 4px; }");
    EXPECT_EQ(window.PaintManager().Scale(30), 45);

    // Back at 96 the padding is 3 again, not 4 × 96 / 144 ≈ 2.67. The scaled values are therefore
    // not the base of the next scaling.
    window.Scale(96);
    EXPECT_EQ(box->minimumSize(), QSize(100, 40));
    EXPECT_EQ(window.size(), QSize(400, 200));
    EXPECT_EQ(window.styleSheet(), "QLabel { font-size: 10px; padding: 3px; }");
}

TEST_F(UiLayerTest, OptionGroupsExcludeEachOtherAndSilentSelectionSendsNothing) {
    // Checkable buttons that share the dynamic group "g".
    const QString option = "<property name=\"checkable\"><bool>true</bool></property>" + StringProp("group", "g", true);
    Write("w.xml", UiFile("QWidget", Item("QPushButton", "a", option) + Item("QPushButton", "b", option)));
    TestWnd window(QStringLiteral("w.xml"));
    ASSERT_TRUE(window.Create(nullptr, "t", 0, 0, 100, 100));
    NotifyLog log;
    window.PaintManager().AddNotifier(&log);
    QWidget* a = window.PaintManager().FindControl("a");
    QWidget* b = window.PaintManager().FindControl("b");

    // Selecting a and then b sends three changes. With two buttons of the same group, b's
    // selection unchecks a.
    Selected(a, true);
    Selected(b, true);
    EXPECT_FALSE(IsSelected(a));
    EXPECT_TRUE(IsSelected(b));
    EXPECT_EQ(log.Count("selectchanged"), 3);  // a on, a off, b on

    log.seen.clear();
    // The third argument set to false selects a without any notification, yet still unchecks b.
    Selected(a, true, false);
    EXPECT_TRUE(IsSelected(a));
    EXPECT_FALSE(IsSelected(b));
    EXPECT_TRUE(log.seen.isEmpty());
}

// The same layout made twice (a page per device) keeps a group per scope:
// each page's first tab stays checked.
TEST_F(UiLayerTest, OptionGroupsAreKeptApartByTheirScope) {
    const QString option = "<property name=\"checkable\"><bool>true</bool></property>" + StringProp("group", "g", true);
    // A child widget marked optionscope that holds its own two buttons of group "g". The layout
    // uses it twice, as pages p and q.
    auto scope = [&option](const QString& n) {
        return Item("QWidget", n,
                    StringProp("optionscope", "true", true) + "<layout class=\"QVBoxLayout\" name=\"l" + n + "\">" +
                        Item("QPushButton", n + "a", option) + Item("QPushButton", n + "b", option) + "</layout>");
    };
    Write("w.xml", UiFile("QWidget", scope("p") + scope("q")));
    TestWnd window(QStringLiteral("w.xml"));
    ASSERT_TRUE(window.Create(nullptr, "t", 0, 0, 100, 100));
    QWidget* pa = window.PaintManager().FindControl("pa");
    QWidget* pb = window.PaintManager().FindControl("pb");
    QWidget* qa = window.PaintManager().FindControl("qa");
    ASSERT_TRUE(pa && pb && qa);
    // pa and qa are in different scopes, so both stay checked. Selecting pb then unchecks only pa.
    Selected(pa, true);
    Selected(qa, true);
    EXPECT_TRUE(IsSelected(pa)) << "a tab of the other page took the check";
    EXPECT_TRUE(IsSelected(qa));
    Selected(pb, true);
    EXPECT_FALSE(IsSelected(pa));
    EXPECT_TRUE(IsSelected(qa));
}

TEST(MenuCommandBlock, LongTextsAreCutToTheirFields) {
    // The name field reads back as 255 characters and the text field as 1023, also for characters
    // outside ASCII. A true check flag is stored as 1.
    MenuCmd cmd;
    const QString longName(600, QLatin1Char('n'));
    const QString longText(3000, QChar(0x4E2D));
    cmd.Fill(longName, QStringLiteral("data"), longText, true);
    EXPECT_EQ(MenuCmd::Read(cmd.szName, std::size(cmd.szName)), longName.left(255));
    EXPECT_EQ(MenuCmd::Read(cmd.szUserData, std::size(cmd.szUserData)), "data");
    EXPECT_EQ(MenuCmd::Read(cmd.szText, std::size(cmd.szText)), longText.left(1023));
    EXPECT_EQ(cmd.bChecked, 1);
}

TEST(MenuPlacement, AlignmentAndScreenEdges) {
    // The point marks the menu's aligned corner on a 1000×800 screen with a 200×100 menu. Left|Top
    // puts the top-left corner there. Right|Bottom puts the bottom-right corner there, giving
    // (300−200, 300−100) = (100, 200). At (950, 780) the menu would spill past the screen, so it
    // is clamped to (800, 700). At (10, 10), Right|Bottom would give (−190, −90), which is clamped
    // to (0, 0).
    const QRect screen(0, 0, 1000, 800);
    const QSize menu(200, 100);
    struct Case {
        QPoint point;
        unsigned align;
        QPoint expected;
    };
    const Case cases[] = {
        {{300, 300}, eMenuAlignment_Left | eMenuAlignment_Top, {300, 300}},
        {{300, 300}, eMenuAlignment_Right | eMenuAlignment_Bottom, {100, 200}},
        {{300, 300}, eMenuAlignment_Left | eMenuAlignment_Bottom, {300, 200}},
        {{950, 780}, eMenuAlignment_Left | eMenuAlignment_Top, {800, 700}},  // kept on screen
        {{10, 10}, eMenuAlignment_Right | eMenuAlignment_Bottom, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMenuWnd::PlaceMenu(c.point, c.align, menu, screen), c.expected)
            << c.point.x() << "," << c.point.y() << " flags " << c.align;
}

TEST_F(UiLayerTest, MenuItemReachesItsOwnerAsACommandBlock) {
    Write("w.xml", UiFile("QWidget", Item("QLabel", "x")));
    Write("menu.xml", UiFile("QFrame", Item("QPushButton", "about_menu", StringProp("text", "About")) +
                                           Item("QPushButton", "exit", StringProp("text", "Exit"))));
    TestWnd owner(QStringLiteral("w.xml"));
    ASSERT_TRUE(owner.Create(nullptr, "t", 0, 0, 100, 100));
    // The owner gets the click as kMenuClickMessage through its OnCustomMessage, so menuItem fills
    // in only after events run, hence the WaitFor.
    CMenuWnd* menu = CMenuWnd::CreateMenu(&owner, QStringLiteral("menu.xml"), QPoint(5, 5),
                                          eMenuAlignment_Left | eMenuAlignment_Top);
    ASSERT_NE(menu, nullptr);
    menu->PaintManager().FindControl<QPushButton>("about_menu")->click();
    EXPECT_TRUE(WaitFor([&] { return !owner.menuItem.isEmpty(); }));
    EXPECT_EQ(owner.menuItem, "about_menu");
    // The menu destroys its window after the click. The object itself is deleted here once
    // IsDestroyed holds.
    EXPECT_TRUE(WaitFor([&] { return menu->IsDestroyed(); }));
    delete menu;
}

}  // namespace
