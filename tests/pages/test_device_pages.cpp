// The device pages built from their layouts: the picture binding, the
// function tabs, the mouse page's DPI stages, polling and lighting against
// the simulated mouse, and the hand-over of refreshes from reader threads.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <filesystem>
#include <thread>

#include "controls/DeviceKeyButton.h"
#include "controls/SelectPanel.h"
#include "devices/NadrelMouseDevice.h"
#include "devices/ui/DevicePageUI.h"
#include "devices/ui/KeyboardDevicePageUI.h"
#include "devices/ui/KeyboardPicture.h"
#include "devices/ui/MouseDevicePageUI.h"
#include "devices/ui/MousePadDevicePageUI.h"
#include "profiles/DataFolders.h"
#include "sim/DeviceSimulator.h"
#include "ui/Controls.h"
#include "panels/LightControlUI.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace nx::pages {
namespace {

using controls::CDeviceKeyButtonUI;
using sim::SimDevice;

// Creates the custom classes the layouts name: three controls matched by exact class name, and any
// class whose name starts with "Nadrel" as a device page named with a leading 'C', so
// "NadrelVI6533Device" asks CreateDevicePage for "CNadrelVI6533Device". Any other name returns
// nullptr.
class PageCallback : public ui::IDialogBuilderCallback {
public:
    QWidget* CreateControl(const QString& className) override {
        if (className == QLatin1String("SelectPanel")) return new controls::CSelectPanelUI;
        if (className == QLatin1String("DeviceKeyButton")) return new CDeviceKeyButtonUI;
        if (className == QLatin1String("LightControl")) return new panels::CLightControlUI;
        if (className.startsWith(QLatin1String("Nadrel"))) return CreateDevicePage(QLatin1Char('C') + className);
        return nullptr;
    }
};

// Builds the layout through PageCallback; when the root is not a CDevicePageUI the whole tree is
// deleted and nullptr returned, so whatever comes back belongs to the caller.
CDevicePageUI* LoadPage(const char* layout) {
    PageCallback callback;
    QWidget* root = ui::CDialogBuilder().Create(QString::fromLatin1(layout), &callback);
    auto* page = qobject_cast<CDevicePageUI*>(root);
    if (!page) delete root;
    return page;
}

// A unique directory made from the mkdtemp pattern; if mkdtemp fails, path stays empty. The
// destructor removes the directory with everything written into it.
class TempRoot {
public:
    TempRoot() {
        char pattern[] = "/tmp/nx-pages-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
    }
    ~TempRoot() { std::filesystem::remove_all(path); }
    std::string path;
};

// The mouse page with its mouse on the simulated mouse's cable link.
class MousePageOnSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        // Skin resources and program data are read from the source tree; TearDown clears the data
        // folder override again.
        ui::CPaintManagerUI::SetResourcePath(QStringLiteral(NXRB31_SOURCE_DIR "/skin/"));
        SetProgramDataDirOverride(NXRB31_SOURCE_DIR);
        // The page composes its texts in the language the program applied.
        ui::CResourceManager::GetInstance().ResetLanguage();
        ui::CResourceManager::GetInstance().LoadLanguage(QStringLiteral("lan_en.xml"));
        // The mouse layout's root is taken as the mouse page; the ASSERT catches a layout that
        // failed to load or had a root of another class, since LoadPage returns nullptr for both.
        page.reset(static_cast<CMouseDevicePageUI*>(LoadPage("XML/DeviceXml/mousedevice.xml")));
        ASSERT_TRUE(page);
        mouse = page->Mouse();
        mouse->SetDataRoot(root.path);
        mouse->SetDeviceName("XML/DeviceXml/mousedevice.xml");
        // The key and LED counts set here are the sizes of the bound button lists checked later:
        // 11 key buttons and 15 light buttons.
        mouse->SetKeyCount(11);
        mouse->SetLedCount(15);
        mouse->SetDeviceRow(0);
        mouse->SetPowerSupported(1);
        mouse->SetProfileName("profile1");
        mouse->SetFolderName("mouse");
        mouse->SetDeviceRecord(2, 0);
        mouse->SetDefaultLightIndex(1);
        mouse->SetConfigName("zorat_light");
        // Called after every setter above, so the page is built from the finished configuration.
        page->BuildDevicePage();
        link = std::make_unique<link::DeviceLink>(2, *mouse, nullptr, &simulator);
        mouse->SetDeviceLink(link.get());
        // The link talks to the simulated mouse through its command path; the test stops here if
        // that fails.
        ASSERT_TRUE(link->AttachCommandLink(simulator.CommandPath(SimDevice::kMouse), false));
        page->resize(960, 432);
        page->show();
    }
    void TearDown() override {
        page.reset();  // stops the mouse's threads before the link goes
        link.reset();
        SetProgramDataDirOverride("");
    }
    template <typename T = QWidget>
    T* Find(const QString& name) const {
        return page->FindControl<T>(name);
    }
    // Builds a per-stage control name, e.g. Stage("DPI_edit_", 2) gives "DPI_edit_2".
    QString Stage(const char* prefix, int i) const { return QString::fromLatin1(prefix) + QString::number(i); }

    // Members are destroyed in reverse order: mouse, page, link, simulator, then root, so the
    // temporary folder goes last; TearDown already resets page before link explicitly.
    TempRoot root;
    sim::DeviceSimulator simulator{sim::DeviceSimulator::Options{{SimDevice::kMouse}, false}};
    std::unique_ptr<link::DeviceLink> link;
    std::unique_ptr<CMouseDevicePageUI> page;
    // Points into the page, which owns the mouse; it is not valid once page is reset.
    devices::CNadrelMouseDevice* mouse = nullptr;
};

// Key buttons are bound by object name (key_0 to key_10) and light buttons by user data (light_0
// to light_14).
TEST_F(MousePageOnSimulator, PictureButtonsAreBoundByNameAndUserData) {
    ASSERT_EQ(page->KeyButtons().size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        ASSERT_NE(page->KeyButtons()[i], nullptr) << i;
        EXPECT_EQ(page->KeyButtons()[i]->objectName(), QStringLiteral("key_%1").arg(i));
    }
    ASSERT_EQ(page->LightButtons().size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        CDeviceKeyButtonUI* led = page->LightButtons()[i];
        ASSERT_NE(led, nullptr) << i;
        EXPECT_EQ(ui::GetUserData(led), QStringLiteral("light_%1").arg(i));
        EXPECT_TRUE(led->IsShowColor());  // white at full alpha until the first frame
        EXPECT_EQ(led->ShownColor(), QColor(255, 255, 255));
    }
    // Besides the 15 large lights the page binds 7 small light buttons and a select panel named
    // mouse_device_key_light.
    ASSERT_EQ(page->SmallLightButtons().size(), 7u);
    for (auto* led : page->SmallLightButtons()) EXPECT_NE(led, nullptr);
    ASSERT_NE(page->SelectPanel(), nullptr);
    EXPECT_EQ(page->SelectPanel()->objectName(), QStringLiteral("mouse_device_key_light"));
}

// Each plain layout must give a page of exactly the listed class that is not a mouse page; these
// layouts bind no picture buttons.
TEST(DevicePages, PlainPagesOfTheOtherKindsBuildWithTheBaseClass) {
    ui::CPaintManagerUI::SetResourcePath(QStringLiteral(NXRB31_SOURCE_DIR "/skin/"));
    const struct {
        const char* layout;
        const char* className;
    } cases[] = {
        {"XML/DeviceXml/vi6533device.xml", "CNadrelVI6533Device"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CDevicePageUI> page(LoadPage(c.layout));
        ASSERT_TRUE(page) << c.layout;
        EXPECT_EQ(page->ClassName(), QString::fromLatin1(c.className));
        EXPECT_EQ(qobject_cast<CMouseDevicePageUI*>(page.get()), nullptr);
        page->Device()->SetDeviceName(c.layout);
        page->Device()->SetKeyCount(4);
        page->Device()->SetLedCount(13);
        page->BuildDevicePage();
        // No picture in these layouts: nothing bound, frames shown nowhere.
        for (auto* b : page->KeyButtons()) EXPECT_EQ(b, nullptr);
        // LED 3 and LED 400, far past the 13 set, must both be ignored without harm when no light
        // buttons are bound.
        page->ShowLed(3, devices::LedWord{255, 0, 0, 255});
        page->ShowLed(400, devices::LedWord{255, 0, 0, 255});
    }
    // A class name no page is registered for yields nullptr.
    EXPECT_EQ(CreateDevicePage(QStringLiteral("CNoSuchDevice")), nullptr);
}

// The pad's layout names no LED buttons either: the page places one per LED
// of its drawn pad, each showing its LED's word.
TEST(DevicePages, ThePadPagePlacesItsLeds) {
    ui::CPaintManagerUI::SetResourcePath(QStringLiteral(NXRB31_SOURCE_DIR "/skin/"));
    std::unique_ptr<CDevicePageUI> page(LoadPage("XML/DeviceXml/mousepaddevice.xml"));
    ASSERT_NE(qobject_cast<CMousePadDevicePageUI*>(page.get()), nullptr);
    page->Device()->SetDeviceName("XML/DeviceXml/mousepaddevice.xml");
    page->Device()->SetLedCount(15);
    page->BuildDevicePage();
    ASSERT_NE(page->SelectPanel(), nullptr);
    EXPECT_EQ(page->SelectPanel()->objectName(), QStringLiteral("mousepad_device_key_light"));
    // One light button per LED: the count set above, 15, is the number placed.
    ASSERT_EQ(page->LightButtons().size(), 15u);
    page->resize(900, 560);
    page->show();
    const QRect panel = page->SelectPanel()->rect();
    for (size_t i = 0; i < 15; ++i) {
        CDeviceKeyButtonUI* led = page->LightButtons()[i];
        ASSERT_NE(led, nullptr) << i;
        EXPECT_TRUE(panel.contains(led->geometry())) << i;
        // Every pair is compared once, j below i: 105 pairs for 15 LEDs, none of which may
        // overlap.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(page->LightButtons()[j]->geometry().intersects(led->geometry())) << i << " " << j;
    }
    page->ShowLed(7, devices::LedWord{0, 255, 0, 255});
    // Index 15 is one past the last of 15 LEDs and must be ignored; LED 7 keeps the green set just
    // before.
    page->ShowLed(15, devices::LedWord{255, 0, 0, 255});  // no such LED
    EXPECT_EQ(page->LightButtons()[7]->GetColor(), CDeviceKeyButtonUI::MakeColorWord(0, 255, 0));
    EXPECT_NE(page->FindControl(QStringLiteral("LightControlItem")), nullptr);
}

// The keyboard's layout names no buttons: the page places one per key of its
// drawn keyboard, each a key and the LED under it.
TEST(DevicePages, TheKeyboardPagePlacesItsKeys) {
    ui::CPaintManagerUI::SetResourcePath(QStringLiteral(NXRB31_SOURCE_DIR "/skin/"));
    std::unique_ptr<CDevicePageUI> page(LoadPage("XML/DeviceXml/keyboarddevice.xml"));
    ASSERT_NE(qobject_cast<CKeyboardDevicePageUI*>(page.get()), nullptr);
    page->Device()->SetDeviceName("keyboard");
    // 170 keys and LEDs are set, but only the places of the drawn keyboard get buttons; the other
    // slots stay null and the loop skips them.
    page->Device()->SetKeyCount(170);
    page->Device()->SetLedCount(170);
    page->BuildDevicePage();
    ASSERT_NE(page->SelectPanel(), nullptr);
    size_t bound = 0;
    for (size_t i = 0; i < page->KeyButtons().size(); ++i) {
        if (!page->KeyButtons()[i]) continue;
        ++bound;
        // A bound key is its own LED button: both lists hold the same pointer at that index.
        EXPECT_EQ(page->LightButtons()[i], page->KeyButtons()[i]) << i;
    }
    // The number of non-null slots equals the number of key places, so no place was bound twice
    // and none was left out.
    EXPECT_EQ(bound, KeyboardKeyPlaces().size());
    page->show();  // only shown keys take the frame
    page->ShowLed(108, devices::LedWord{255, 0, 0, 255});
    page->ShowLed(400, devices::LedWord{255, 0, 0, 255});
    // Key 108 takes the red frame, while index 400 is past every slot and is ignored.
    EXPECT_EQ(page->LightButtons()[108]->GetColor(), CDeviceKeyButtonUI::MakeColorWord(255, 0, 0));
}

// Rows read as page, kind, expected function index, expected key-function index. Page 4 gives
// function 3 for kinds 2 and 1 but function 0 and key-function 2 for kinds 3 and 7; pages 0, 9 and
// -1 fall back to 0 and 0 for kind 2.
TEST(DevicePages, FunctionPagesSelectTheTabs) {
    const struct {
        int page, kind, function, keyFunction;
    } cases[] = {
        {1, 2, 0, 0},  {2, 2, 0, 1}, {6, 7, 0, 1},  {3, 2, 1, -1}, {8, 7, 1, -1}, {4, 2, 3, -1},
        {4, 1, 3, -1}, {4, 3, 0, 2}, {4, 7, 0, 2},  {7, 7, 0, 2},  {5, 2, 2, -1}, {0, 2, 0, 0},
        {9, 2, 0, 0},  {-1, 2, 0, 0},
    };
    for (const auto& c : cases) {
        const FunctionSwitchPages pages = FunctionSwitchFor(c.page, c.kind);
        EXPECT_EQ(pages.function, c.function) << c.page << " kind " << c.kind;
        EXPECT_EQ(pages.keyFunction, c.keyFunction) << c.page << " kind " << c.kind;
    }
}

TEST_F(MousePageOnSimulator, FunctionTabsSwitchThePageAndHideTheHint) {
    auto* functions = Find<QStackedWidget>(QStringLiteral("device_function_switch"));
    auto* keyFunctions = Find<QStackedWidget>(QStringLiteral("device_key_function_switch"));
    ASSERT_TRUE(functions && keyFunctions);
    // The hint starts visible and is checked hidden only after ShowFunctionSwitch(1).
    EXPECT_FALSE(Find(QStringLiteral("device_tishi_info"))->isHidden());
    page->ShowFunctionSwitch(2);
    EXPECT_EQ(functions->currentIndex(), 0);
    EXPECT_EQ(keyFunctions->currentIndex(), 1);
    page->ShowFunctionSwitch(4);
    EXPECT_EQ(functions->currentWidget()->objectName(), QStringLiteral("mouse_performance_page"));
    // Page 4 switches the function stack but leaves the key-function stack on the index that page
    // 2 selected.
    EXPECT_EQ(keyFunctions->currentIndex(), 1);  // left as it was
    page->ShowFunctionSwitch(5);
    EXPECT_EQ(functions->currentWidget()->objectName(), QStringLiteral("mouse_pointer_page"));
    page->ShowFunctionSwitch(1);
    EXPECT_EQ(functions->currentIndex(), 0);
    EXPECT_EQ(keyFunctions->currentWidget()->objectName(), QStringLiteral("LightControlItem"));
    EXPECT_TRUE(Find(QStringLiteral("device_tishi_info"))->isHidden());
}

TEST_F(MousePageOnSimulator, ConnectedMouseShowsItsStagesPollingAndRanges) {
    // Each stage lists enabled first, a step third and red, green, blue last; stage 3 is not given
    // and shows disabled, step 0 and opaque black.
    std::vector<DpiStage> stages = {{1, 0, 4, 4, 255, 0, 0}, {0, 0, 8, 8, 0, 255, 0}, {1, 0, 60, 60, 0, 0, 255}};
    mouse->OnDeviceConnected();
    // The lighting thread is stopped so it sends no frames while the page is checked.
    link->StopLightingThread();
    mouse->SetDpiStages(stages);
    mouse->Profile().SetActiveStage(2);
    // The polling index sits from bit 16 up in the third word: 4 << 16 is 0x40000, which the page
    // reads back as 4.
    mouse->SetSystemWords(0, 0, uint32_t(4) << 16);  // polling index 4
    mouse->RefreshPanels();

    const auto& info = mouse->GetDeviceInfo();
    auto* slider2 = Find<QSlider>(Stage("DPI_slider_", 2));
    ASSERT_TRUE(slider2);
    EXPECT_EQ(slider2->maximum(), info.highestStep);
    const struct {
        int stage;
        bool enabled;
        int step;
        uint32_t colour;
    } expected[] = {
        {0, true, 4, 0xFFFF0000}, {1, false, 8, 0xFF00FF00}, {2, true, 60, 0xFF0000FF}, {3, false, 0, 0xFF000000},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(page->IsStageEnabled(e.stage), e.enabled) << e.stage;
        EXPECT_EQ(page->GetStageSliderStep(e.stage), e.step) << e.stage;
        // Each edit shows the DPI of its slider's step through DpiOfStep; stage 3's step 0 gives
        // the lowest DPI.
        EXPECT_EQ(ui::GetText(Find(Stage("DPI_edit_", e.stage))), QString::number(devices::DpiOfStep(info, e.step)));
        EXPECT_EQ(page->GetStageColor(e.stage), e.colour) << e.stage;
        // Only stage 2, made active above, is selected.
        EXPECT_EQ(ui::IsSelected(Find(Stage("DPI_select_check_", e.stage))), e.stage == 2);
        // The current stage hides its enable check.
        EXPECT_EQ(Find(Stage("DPI_enable_check_", e.stage))->isHidden(), e.stage == 2);
    }
    EXPECT_EQ(ui::GetText(Find(Stage("DPI_edit_", 2))), QStringLiteral("7300"));  // past the knee: 200 a step
    EXPECT_EQ(page->SelectedPollingRate(), 4);
}

// Edit text becomes a step: empty text and 50 give 0, 850 falls to step 7 like 800, 5000 and 5400
// are 48 and 50 (200 DPI a step past the knee), and 99999 clamps to the highest step.
TEST_F(MousePageOnSimulator, StageEditsTurnIntoStepsWithinTheSlider) {
    mouse->OnDeviceConnected();
    link->StopLightingThread();
    const auto& info = mouse->GetDeviceInfo();
    const struct {
        const char* text;
        int step;
    } cases[] = {
        {"", 0}, {"50", 0}, {"800", 7}, {"850", 7}, {"5000", 48}, {"5400", 50}, {"99999", info.highestStep},
    };
    for (const auto& c : cases) {
        // The edit's validator is bypassed: pasted or typed text arrives as it is.
        auto* edit = Find<QLineEdit>(Stage("DPI_edit_", 1));
        // With the validator gone, text the validator would refuse reaches GetStageEditStep
        // unchanged.
        edit->setValidator(nullptr);
        edit->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(page->GetStageEditStep(1), c.step) << c.text;
    }
}

// After stages 0 to 3 are switched off, stage 4 is the only one on, so its check is disabled while
// its layout stays shown and stage 0's is hidden; switching stage 2 on again enables every check.
TEST_F(MousePageOnSimulator, TheLastStageLeftOnCannotBeSwitchedOff) {
    for (int i = 0; i < 5; ++i) page->SetStageEnabled(i, true);
    for (int i = 0; i < 4; ++i) page->SetStageEnabled(i, false);
    EXPECT_FALSE(Find(Stage("DPI_enable_check_", 4))->isEnabled());
    EXPECT_FALSE(Find(Stage("DPI_layout_", 4))->isHidden());
    EXPECT_TRUE(Find(Stage("DPI_layout_", 0))->isHidden());
    page->SetStageEnabled(2, true);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Find(Stage("DPI_enable_check_", i))->isEnabled()) << i;
}

// Indexes 0, 3 and 4 are kept as chosen, while 5 and -1 fall back to the first option, 0.
TEST_F(MousePageOnSimulator, PollingOutsideTheOptionsSelectsTheFirst) {
    const struct {
        int index, selected;
    } cases[] = {{3, 3}, {0, 0}, {4, 4}, {5, 0}, {-1, 0}};
    for (const auto& c : cases) {
        page->SelectPollingRate(c.index);
        EXPECT_EQ(page->SelectedPollingRate(), c.selected) << c.index;
    }
}

TEST_F(MousePageOnSimulator, LightFramesReachThePictureOnlyWhileThePageIsShown) {
    mouse->OnDeviceConnected();
    link->StopLightingThread();
    for (int i = 0; i < 15; ++i) mouse->SetLedColor(i, devices::LedWord{255, 64, 0, 255});
    // The frame reaches the device whether or not the page ever shows it.
    EXPECT_EQ(mouse->SendLightFrame(), devices::LightFrameSender::Outcome::kSent);
    // The page takes the frame on the UI thread when it repaints.
    EXPECT_TRUE(page->ShowShownFrame());
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(page->LightButtons()[i]->ShownColor(), QColor(255, 64, 0)) << i;
    // A second call finds no new frame and returns false.
    EXPECT_FALSE(page->ShowShownFrame());  // nothing new
    // Settings page 1 shows the small lights, which take the next frame as well.
    page->ShowMouseSettingsPage(1);
    EXPECT_EQ(mouse->SendLightFrame(), devices::LightFrameSender::Outcome::kSent);
    EXPECT_TRUE(page->ShowShownFrame());
    for (auto* led : page->SmallLightButtons()) EXPECT_EQ(led->ShownColor(), QColor(255, 64, 0));

    // Once the page is marked not shown, a frame sent to the device is not taken by the page, and
    // small light 0 keeps the orange from before.
    page->SetPageShown(false);
    mouse->SetLedColor(0, devices::LedWord{0, 0, 255, 255});
    EXPECT_EQ(mouse->SendLightFrame(), devices::LightFrameSender::Outcome::kSent);
    EXPECT_FALSE(page->ShowShownFrame());
    EXPECT_EQ(page->SmallLightButtons()[0]->ShownColor(), QColor(255, 64, 0));
}

// Nobody sees the picture while its window is hidden (closed to the tray) or
// minimised: the frames keep going to the device, none is kept or posted for
// the page; shown again, the page shows the present frame at once.
TEST_F(MousePageOnSimulator, AWindowNobodySeesTakesNoFrames) {
    // The window's show, state and expose events, and what they queue.
    auto settle = [] {
        // Five rounds, so that events posted while earlier events are handled run too.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    // The page is put into a plain window so that hiding and minimising act on a real top-level;
    // it is given back before the window is destroyed, since a parent deletes its children and the
    // fixture deletes the page itself.
    QWidget window;
    page->setParent(&window);
    window.resize(960, 432);
    page->show();
    window.show();
    settle();
    ASSERT_TRUE(page->PictureFollowsFrames());
    mouse->OnDeviceConnected();
    link->StopLightingThread();
    const QColor first(255, 64, 0);
    for (int i = 0; i < 15; ++i) mouse->SetLedColor(i, devices::LedWord{255, 64, 0, 255});
    EXPECT_EQ(mouse->SendLightFrame(), devices::LightFrameSender::Outcome::kSent);
    EXPECT_TRUE(page->ShowShownFrame());
    ASSERT_EQ(page->LightButtons()[0]->ShownColor(), first);

    struct Case {
        const char* name;
        void (*away)(QWidget&);
        void (*back)(QWidget&);
    };
    const Case cases[] = {
        {"hidden", [](QWidget& w) { w.hide(); }, [](QWidget& w) { w.show(); }},
        {"minimised", [](QWidget& w) { w.showMinimized(); }, [](QWidget& w) { w.showNormal(); }},
    };
    // blue goes up once per case, to 101 and then 102, so each case's colour differs from every
    // colour shown before it.
    uint8_t blue = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.away(window);
        settle();
        EXPECT_FALSE(page->PictureFollowsFrames());
        ++blue;
        for (int i = 0; i < 15; ++i) mouse->SetLedColor(i, devices::LedWord{0, 0, blue, 255});
        EXPECT_EQ(mouse->SendLightFrame(), devices::LightFrameSender::Outcome::kSent) << "the device still gets it";
        EXPECT_FALSE(page->ShowShownFrame());
        // While the window is away the picture still shows the older colour.
        EXPECT_NE(page->LightButtons()[0]->ShownColor(), QColor(0, 0, blue));
        c.back(window);
        settle();
        EXPECT_TRUE(page->PictureFollowsFrames());
        EXPECT_EQ(page->LightButtons()[0]->ShownColor(), QColor(0, 0, blue)) << "shown at once, no frame needed";
    }
    page->setParent(nullptr);  // the fixture owns the page
}

// A stage change reported through the notification link updates the mouse on the reader thread but
// draws nothing there; the page catches up only when the UI thread runs a posted refresh.
TEST_F(MousePageOnSimulator, ReaderThreadRefreshesRunOnTheUiThreadOnce) {
    mouse->OnDeviceConnected();
    link->StopLightingThread();
    ASSERT_TRUE(link->OpenNotificationLink(simulator.NotificationPath(SimDevice::kMouse), link::LinkSide::kCable));
    const int before = page->RefreshCount();
    simulator.SwitchDpiStage(SimDevice::kMouse, 3);
    // Polls for up to about 2000 ms, 1 ms at a time, until the reader thread has recorded stage 3.
    for (int i = 0; i < 2000 && mouse->GetCurrentDpiStage() != 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(mouse->GetCurrentDpiStage(), 3);
    EXPECT_EQ(page->RefreshCount(), before);  // nothing drawn from the reader thread
    // The DPI checks still show the old stage, since no refresh has run.
    EXPECT_FALSE(ui::IsSelected(Find(Stage("DPI_select_check_", 3))));

    // Many requests from other threads before the UI thread runs: one refresh.
    std::thread other([&] {
        // A hundred requests are posted before the UI thread runs any of them; one processEvents
        // must then run exactly one refresh.
        for (int i = 0; i < 100; ++i) page->PostRefreshPanels();
    });
    other.join();
    QApplication::processEvents();
    EXPECT_EQ(page->RefreshCount(), before + 1);
    EXPECT_TRUE(ui::IsSelected(Find(Stage("DPI_select_check_", 3))));
}

TEST_F(MousePageOnSimulator, PowerStatusShowsBatteryAndCharge) {
    // -1 means no power report has been shown yet.
    EXPECT_EQ(page->ShownBattery(), -1);
    // Byte 0 is the battery level; a report needs 6 bytes, as the 2-byte report below changes
    // nothing.
    const uint8_t charging[6] = {64, 1, 0, 1, 0, 0};
    page->ShowPowerStatus(charging, 6);
    EXPECT_EQ(page->ShownBattery(), 64);
    EXPECT_TRUE(page->ShownCharging());
    EXPECT_EQ(ui::GetText(Find(QStringLiteral("device_link_text"))), QStringLiteral("Wireless, 2.4 GHz receiver, charging"));
    const uint8_t tooShort[2] = {10, 0};
    // Too short: the level stays at 64 from the report before.
    page->ShowPowerStatus(tooShort, 2);
    EXPECT_EQ(page->ShownBattery(), 64);
    const uint8_t overfull[6] = {250, 0, 0, 0, 0, 0};
    // 250 is shown as 100, and this report also switches the link text from wireless to wired.
    page->ShowPowerStatus(overfull, 6);
    EXPECT_EQ(page->ShownBattery(), 100);
    EXPECT_FALSE(page->ShownCharging());  // charge byte 0: full
    EXPECT_EQ(ui::GetText(Find(QStringLiteral("device_link_text"))), QStringLiteral("Wired, USB cable"));
    const uint8_t onBattery[6] = {40, 2, 0, 1, 0, 0};
    page->ShowPowerStatus(onBattery, 6);
    // This report, with byte 1 at 2, is not shown as charging.
    EXPECT_FALSE(page->ShownCharging());
}

TEST_F(MousePageOnSimulator, MouseQueryReachesThePowerIndicator) {
    mouse->OnDeviceConnected();
    link->StopLightingThread();
    simulator.SetBattery(SimDevice::kMouse, 37, sim::ChargeState::kCharging);
    // The query goes to the simulated mouse, which reports 37 and charging; the page shows both by
    // the time the call returns.
    mouse->QueryPowerStatus();
    EXPECT_EQ(page->ShownBattery(), 37);
    EXPECT_TRUE(page->ShownCharging());
}

}  // namespace
}  // namespace nx::pages
