// The window walk: the program started in each language (remembered from an
// earlier run) with every simulated device plugged; every tab of every page
// with each lighting mode and a key's panel, every list's pop-up, the
// profile control's pop-up, the settings and about windows, the colour
// picker, the audio lighting window, the skin chooser, a message box, the
// window and tray menus and the no-device notice. On every widget: its texts
// come from the language's file; on every shown one: its text fits, it lies
// over no other control, its window lies on the screen, its text can be read
// against what is drawn behind it (4.5 : 1), and an enabled control does not
// draw as it draws when disabled. CTest runs the walk at scale 1 and at 1.5
// (QT_SCALE_FACTOR), on a 1600×1000 screen (the offscreen platform's
// configuration file, tests/shell/offscreen-screen.json).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <array>
#include <functional>
#include <iostream>

#include "app/AboutWnd.h"
#include "app/AudioLighting.h"
#include "app/ColourPicker.h"
#include "app/DeviceList.h"
#include "app/DeviceOptionUI.h"
#include "app/DevicePages.h"
#include "app/LanguageApply.h"
#include "app/LanguageStore.h"
#include "app/MainWnd.h"
#include "app/MsgWnd.h"
#include "app/SetWnd.h"
#include "app/SkinFrame.h"
#include "audio/MusicWnd.h"
#include "devices/NadrelKeyboardDevice.h"
#include "devices/NadrelMouseDevice.h"
#include "link/DeviceLink.h"
#include "panels/ColorSelectWnd.h"
#include "profiles/DataFolders.h"
#include "tests/support/WindowLook.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/Controls.h"
#include "ui/MenuWnd.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "update/UpdateService.h"

namespace nx {
namespace {

using test::WaitFor;

constexpr double kLeastContrast = 4.5;

// The first shown, live window of a class.
template <typename Window>
Window* ShownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(w); window && window->isVisible() && !window->IsDestroyed()) return window;
    return nullptr;
}

// Whether w shows a text of its own that should be readable.
bool ShowsText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return !label->text().trimmed().isEmpty() && label->pixmap().isNull();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return !button->text().trimmed().isEmpty();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return !combo->currentText().trimmed().isEmpty();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return !edit->text().isEmpty() || !edit->placeholderText().isEmpty();
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) return view->model() && view->model()->rowCount() > 0;
    return false;
}

// The controls that must look different when disabled.
bool HasADisabledLook(QWidget* w) {
    return qobject_cast<QPushButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
}

// The checks themselves, on drawings and widgets whose faults are known.
TEST(WindowLook, ContrastFollowsTheWcagFormula) {
    struct Case {
        QRgb a, b;
        double ratio;
    };
    for (const Case& c : {Case{0xffffffff, 0xff000000, 21.0}, Case{0xff777777, 0xffffffff, 4.48},
                          Case{0xff5f6877, 0xff111318, 3.30}, Case{0xff8a93a3, 0xff1a1f27, 5.34}})
        EXPECT_NEAR(test::ContrastRatio(c.a, c.b), c.ratio, 0.01) << QColor(c.a).name().toStdString();
}

TEST(WindowLook, TheDrawnColoursAreTheBackgroundAndTheTextsSolidStrokes) {
    struct Case {
        QRgb text;
        bool framed;
    };
    for (const Case& c : {Case{0xff19d3c5, false}, Case{0xff19d3c5, true}, Case{0xff4a5360, true}}) {
        QImage image(240, 30, QImage::Format_RGB32);
        image.fill(QColor(0x16, 0x1a, 0x21));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (c.framed) {
            painter.setPen(QColor(0x2a, 0x30, 0x3a));
            painter.drawRoundedRect(QRectF(0.5, 0.5, 239, 29), 7, 7);
        }
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(QColor(c.text));
        painter.drawText(QRect(8, 0, 232, 30), Qt::AlignVCenter, QStringLiteral("Connected"));
        painter.end();
        const auto drawn = test::ReadDrawnColours(image);
        ASSERT_TRUE(drawn.has_value());
        EXPECT_EQ(QColor(drawn->background).name(), "#161a21");
        // The solid strokes of small text are few: their colour is read
        // within a few hundredths of the ratio, never above it.
        const double truth = test::ContrastRatio(c.text, 0xff161a21);
        EXPECT_LE(drawn->ratio, truth);
        EXPECT_GT(drawn->ratio, truth * 0.95) << QColor(drawn->text).name().toStdString();
        EXPECT_EQ(drawn->ratio >= 4.5, truth >= 4.5);
    }
    QImage empty(40, 20, QImage::Format_RGB32);
    empty.fill(Qt::black);
    EXPECT_FALSE(test::ReadDrawnColours(empty).has_value());
}

TEST(WindowLook, CutTextsAndControlsWithoutADisabledLook) {
    QWidget window;
    window.resize(400, 200);
    auto* label = new QLabel(QStringLiteral("Start with my session"), &window);
    auto* wrapped = new QLabel(QStringLiteral("In the background: in the tray, or without a window"), &window);
    wrapped->setWordWrap(true);
    auto* button = new QPushButton(QStringLiteral("Save"), &window);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #e6e9ef; background: #1b2028; border: none; }"));
    window.show();
    label->setGeometry(0, 0, 300, 20);
    wrapped->setGeometry(0, 30, 300, 40);
    EXPECT_EQ(test::TextCut(label), QString());
    EXPECT_EQ(test::TextCut(wrapped), QString());
    label->setGeometry(0, 0, 40, 20);
    wrapped->setGeometry(0, 30, 120, 20);
    EXPECT_NE(test::TextCut(label), QString());
    EXPECT_NE(test::TextCut(wrapped), QString());

    button->setGeometry(0, 100, 80, 28);
    EXPECT_TRUE(test::DrawsTheSameDisabled(button));
    EXPECT_TRUE(button->isEnabled());
    button->setStyleSheet(button->styleSheet() + QStringLiteral(" QPushButton:disabled { color: #4a5360; }"));
    EXPECT_FALSE(test::DrawsTheSameDisabled(button));
}

class WindowWalk : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(config_.isValid());
        test::UseHomeInEnglish(config_.path());
        const std::vector<language::LanguageEntry> list = language::ReadLanguageList(language::LanguageConfigPath());
        ASSERT_GT(list.size(), size_t(GetParam()));
        ASSERT_TRUE(language::SaveLanguageId(update::SettingsFilePath(), list[size_t(GetParam())].id));
        ReadLanguage(list[size_t(GetParam())].file);

        simulator_ = sim::InstallSimulator({{}, true});
        test::PlugOnly(*simulator_, {{sim::SimDevice::kMouse, sim::SimLink::kCable},
                                     {sim::SimDevice::kKeyboard, sim::SimLink::kCable},
                                     {sim::SimDevice::kPad, sim::SimLink::kCable},
                                     {sim::SimDevice::kHeadset, sim::SimLink::kCable}});
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(WaitFor([this] { return window_->LanguageIndex() == GetParam() && AllFourReady(); }))
            << "the devices never connected";
        if (QScreen* screen = window_->screen())
            std::cout << "screen " << screen->availableGeometry().width() << "x"
                      << screen->availableGeometry().height() << " at " << screen->devicePixelRatio() << ", window "
                      << window_->width() << "x" << window_->height() << " at " << window_->DisplayScale() << " dpi\n";
    }
    void TearDown() override {
        window_.reset();
        // The display scale is the process's: the next test's window starts
        // at 100 % as the program does.
        ui::CPaintManagerUI::SetAllDPI(96);
        simulator_.reset();
        link::SetDefaultHidBackend(nullptr);
        qunsetenv("LC_ALL");
        SetProgramDataDirOverride("");
    }

    bool AllFourReady() {
        auto* mouse = dynamic_cast<devices::CNadrelMouseDevice*>(GetDeviceObject(*window_, 0).device);
        auto* keyboard = dynamic_cast<devices::CNadrelKeyboardDevice*>(GetDeviceObject(*window_, 1).device);
        if (!mouse || !keyboard || mouse->GetDeviceInfo().keySlots == 0 || keyboard->GetDeviceInfo().keySlots == 0 ||
            keyboard->GetKeyList().empty())
            return false;
        int shown = 0;
        for (const DeviceEntry& e : DeviceList::Of(*window_).Entries()) shown += e.entry && ui::IsVisible(e.entry);
        return shown == 4;
    }

    // The ids of every language file, and the Latin words the language's own
    // file uses (key caps, "DPI", "USB", the product name).
    void ReadLanguage(const std::string& file) {
        const QString skin = QStringLiteral(NXRB31_SKIN_DIR) + "/";
        for (const char* f : {"lan_cn.xml", "lan_en.xml", "lan_tw.xml"}) ids_.unite(test::ReadLanguageFile(skin + f).ids);
        for (const QString& v : test::ReadLanguageFile(skin + QString::fromStdString(file)).values)
            allowedWords_.unite(test::LatinWords(v)), allowedHan_.unite(HanCharacters(v));
    }

    // Each fault once, however many states show it.
    void Fail(const QString& fault) {
        if (reported_.contains(fault)) return;
        reported_.insert(fault);
        ADD_FAILURE() << where_.toStdString() << ": " << fault.toStdString();
    }

    static QString Name(QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }

    void CheckTexts(QWidget* w) {
        // The probes that turn keys into texts are never shown.
        if (w->objectName() == "text_test" || w->objectName() == "str_test") return;
        static const QRegularExpression parts(QStringLiteral("[\\n:：,，]"));
        // The language list names each language in its own words.
        if (w->objectName() == "Language_combox_info") return;
        // Never shown: the title bar's record of the light-control claim.
        if (w->objectName() == "control_light_status" && !w->isVisible()) return;
        for (const auto& [what, text] : test::OwnTexts(w)) {
            // A text is judged once, wherever it shows again.
            if (textsSeen_.contains(text)) continue;
            textsSeen_.insert(text);
            // An id is a fault where the language gives it another text
            // (English texts of a few lists are their ids).
            for (const QString& part : text.split(parts, Qt::SkipEmptyParts))
                if (const QString id = part.trimmed(); ids_.contains(id) && ui::CResourceManager::GetInstance().GetText(id) != id)
                    Fail(Name(w) + "/" + what + " shows the id " + id);
            for (const QString& word : test::LatinWords(text))
                if (!allowedWords_.contains(word)) Fail(Name(w) + "/" + what + " shows \"" + text + "\", not from the language file");
            // A Chinese character the language's file does not use: a text
            // of another language (or of the other script).
            if (const QSet<char32_t> foreign = HanCharacters(text) - allowedHan_; !foreign.isEmpty()) {
                const QList<char32_t> list = foreign.values();
                Fail(Name(w) + "/" + what + " shows \"" + text + "\", with " + QString::fromUcs4(list.data(), list.size()) +
                     " not from the language file");
            }
        }
    }

    static QSet<char32_t> HanCharacters(const QString& text) {
        QSet<char32_t> found;
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x2e80; })) return found;
        for (char32_t c : text.toUcs4())
            if (QChar::script(c) == QChar::Script_Han) found.insert(c);
        return found;
    }

    void CheckReadable(QWidget* w, const QImage& picture) {
        // A picture's key caps are drawn over the picture of the device.
        if (w->inherits("nx::controls::CDeviceKeyButtonUI")) return;
        QWidget* drawn = w;
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) drawn = view->viewport();
        const QImage crop = test::CropOf(picture, drawn);
        if (crop.width() < 4 || crop.height() < 4) return;
        const auto colours = test::ReadDrawnColours(crop);
        ++readChecked_;
        if (!colours) {
            Fail(Name(w) + " \"" + ui::GetText(w) + "\" draws no text");
            return;
        }
        if (colours->ratio < kLeastContrast)
            Fail(QStringLiteral("%1 \"%2\": %3 on %4 is %5 : 1")
                     .arg(Name(w), ui::GetText(w), test::ColourName(colours->text), test::ColourName(colours->background))
                     .arg(colours->ratio, 0, 'f', 2));
    }

    // With NXRB31_SCREENSHOT_DIR naming a folder: a picture of every state
    // walked ("walk-en-150-page mouse, tab key_Op_tab.png").
    void SavePicture(const QImage& picture, const QString& where) {
        const QString folder = qEnvironmentVariable("NXRB31_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        const int percent = int(qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble() * 100 + 0.5);
        const char* language = std::array<const char*, 3>{"cn", "en", "tw"}[size_t(GetParam())];
        picture.save(QStringLiteral("%1/walk-%2-%3-%4.png").arg(folder, language).arg(percent).arg(QString(where).replace('/', '_')));
    }

    // A control that lies over another shown control of its parent hides
    // part of it.
    void CheckOverlaps(QWidget* w) {
        if (!IsControl(w) || !w->parentWidget()) return;
        for (QObject* o : w->parentWidget()->children()) {
            auto* other = qobject_cast<QWidget*>(o);
            if (!other || other == w || !other->isVisible() || !IsControl(other) || other < w) continue;
            const QRect both = w->geometry().intersected(other->geometry());
            if (both.width() > 1 && both.height() > 1)
                Fail(QStringLiteral("%1 \"%2\" and %3 \"%4\" overlap by %5x%6 px")
                         .arg(Name(w), ui::GetText(w), Name(other), ui::GetText(other))
                         .arg(both.width())
                         .arg(both.height()));
        }
    }
    static bool IsControl(QWidget* w) {
        return (ShowsText(w) || HasADisabledLook(w)) && !w->inherits("nx::controls::CDeviceKeyButtonUI");
    }

    // Every check on the widgets of one window as it stands.
    void WalkWindow(QWidget* top, const QString& where) {
        where_ = where;
        QApplication::processEvents();
        if (QScreen* screen = top->screen(); screen && !screen->availableGeometry().contains(top->frameGeometry())) {
            const QRect f = top->frameGeometry(), a = screen->availableGeometry();
            Fail(QStringLiteral("%1 at %2,%3 %4x%5 leaves the screen's %6x%7")
                     .arg(Name(top)).arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).arg(a.width()).arg(a.height()));
        }
        const QImage picture = top->grab().toImage();
        SavePicture(picture, where);
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (w->window() != top) continue;
            CheckTexts(w);
            ++textsChecked_;
            if (!w->isVisible()) continue;
            if (const QString cut = test::TextCut(w); !cut.isEmpty())
                Fail(Name(w) + " \"" + ui::GetText(w) + "\" is cut: " + cut);
            CheckOverlaps(w);
            if (!w->isEnabled()) continue;
            if (ShowsText(w)) CheckReadable(w, picture);
            if (HasADisabledLook(w) && !w->inherits("nx::controls::CDeviceKeyButtonUI") && !lookChecked_.contains(w)) {
                lookChecked_.insert(w);
                ++lookCount_;
                if (test::DrawsTheSameDisabled(w)) Fail(Name(w) + " \"" + ui::GetText(w) + "\" draws the same when disabled");
            }
        }
    }

    // The pop-up of every shown list under root, each once: on the screen,
    // its items readable.
    void WalkListPopups(QWidget* root, const QString& where) {
        for (QComboBox* combo : root->findChildren<QComboBox*>()) {
            if (!combo->isVisible() || !combo->isEnabled() || combo->count() == 0 || popupWalked_.contains(combo)) continue;
            popupWalked_.insert(combo);
            combo->showPopup();
            QApplication::processEvents();
            QWidget* popup = combo->view()->window();
            EXPECT_TRUE(popup->isVisible()) << where.toStdString();
            WalkWindow(popup, where + ", list " + Name(combo));
            combo->hidePopup();
        }
    }

    // Every mode of a lighting list chosen in turn, then the first one again;
    // a box a mode raises (no audio server) is answered at once.
    void WalkLightingModes(QComboBox* modes, const QString& where) {
        SetMessageBoxResponder([](const QString&, const QString&, int) { return 0; });
        const int start = modes->currentIndex();
        for (int i = 0; i < modes->count(); ++i) {
            modes->setCurrentIndex(i);
            emit modes->activated(i);
            WalkWindow(window_.get(), where + ", mode " + modes->itemData(i).toString());
        }
        modes->setCurrentIndex(start);
        emit modes->activated(start);
        SetMessageBoxResponder(nullptr);
    }

    // A modal window the main window opens: walked once it runs, then closed.
    template <typename Window>
    void WalkModal(const std::function<void()>& open, const QString& where) {
        // A window deleted before may have left its addresses to this one.
        lookChecked_.clear();
        popupWalked_.clear();
        bool walked = false;
        QTimer::singleShot(0, window_.get(), [&] {
            ASSERT_TRUE(WaitFor([] { return ShownWindow<Window>() != nullptr; }, 5000)) << where.toStdString();
            Window* shown = ShownWindow<Window>();
            WalkWindow(shown, where);
            WalkListPopups(shown, where);
            walked = true;
            shown->Close(0);
        });
        open();
        EXPECT_TRUE(walked) << where.toStdString();
    }

    // The window with a page as it stands, its lists' pop-ups and each of
    // its lighting modes (each shows its own controls).
    void WalkPageState(QWidget* page, const QString& where) {
        WalkWindow(window_.get(), where);
        WalkListPopups(page, where);
        if (auto* modes = page->findChild<QComboBox*>("light_combo_modeSelect"); modes && modes->isVisible())
            WalkLightingModes(modes, where);
    }

    void WalkPages() {
        std::vector<DeviceEntry>& entries = DeviceList::Of(*window_).Entries();
        for (int e = 0; e < int(entries.size()); ++e) {
            ShowDeviceEntry(*window_, e, true, true);
            QWidget* page = entries[size_t(e)].page;
            ASSERT_NE(page, nullptr);
            QList<QAbstractButton*> tabs;
            for (auto* b : page->findChildren<QAbstractButton*>())
                if (b->property("role").toString() == QLatin1String("tab") && b->isVisibleTo(page)) tabs << b;
            const QString name = QString::fromLatin1(entries[size_t(e)].model->modelName);
            // A page without tabs (the pad's) is walked as it stands.
            if (tabs.isEmpty()) WalkPageState(page, "page " + name);
            for (QAbstractButton* tab : tabs) {
                tab->click();
                const QString where = "page " + name + ", tab " + tab->objectName();
                WalkPageState(page, where);
                // A key of the picture opens its panel.
                if (tab->objectName() == "key_Op_tab")
                    for (auto* key : page->findChildren<QAbstractButton*>())
                        if (key->inherits("nx::controls::CDeviceKeyButtonUI") && key->isVisible()) {
                            key->click();
                            WalkWindow(window_.get(), where + ", key " + key->objectName());
                            break;
                        }
            }
            // The profile control's "⋯" pop-up and its list.
            if (auto* fold = page->findChild<QAbstractButton*>("profile_fun_spread_btn"); fold && fold->isVisible()) {
                fold->click();
                QWidget* menu = page->findChild<QWidget*>("profile_menu_layout");
                ASSERT_NE(menu, nullptr);
                WalkWindow(menu->window(), "page " + name + ", profile pop-up");
                fold->click();
            }
        }
    }

    QTemporaryDir config_;
    std::shared_ptr<sim::DeviceSimulator> simulator_;
    std::unique_ptr<CMainWnd> window_;
    QSet<QString> ids_;
    QSet<QString> allowedWords_;
    QSet<char32_t> allowedHan_;
    QSet<QString> textsSeen_;
    QSet<QString> reported_;
    QSet<QWidget*> lookChecked_;
    QSet<QComboBox*> popupWalked_;
    int textsChecked_ = 0, readChecked_ = 0, lookCount_ = 0;
    QString where_;
};

TEST_P(WindowWalk, EveryPageAndWindowIsReadableOnScreenAndInOneLanguage) {
    WalkPages();

    WalkModal<CSetWnd>([this] { window_->OpenSettingsWindow(false); }, "settings window");
    WalkModal<CAboutWnd>([this] { window_->OpenAboutWindow(); }, "about window");
    WalkModal<CMsgWnd>(
        [this] {
            ShowMessageBox(window_.get(), QString(), QStringLiteral("quit_no_tray_text"), window_->DisplayScale(), true,
                           kMessageQuestion);
        },
        "message box");

    WalkModal<panels::CColorSelectWnd>(
        [this] {
            uint32_t colour = 0xFF19D3C5;
            int seven = 0;
            light::RunColorPicker(*window_, colour, true, &seven);
        },
        "colour picker");
    WalkModal<audio::MusicWnd>([this] { CAudioLighting::Of(*window_).OpenMusicWindow(); }, "audio lighting window");

    auto* skin = window_->PaintManager().FindControl<QAbstractButton>("skinbtn");
    ASSERT_NE(skin, nullptr);
    skin->click();
    CSkinFrame* frame = ShownWindow<CSkinFrame>();
    ASSERT_NE(frame, nullptr);
    WalkWindow(frame, "skin chooser");
    frame->Close();

    window_->ShowWindowMenu();
    ASSERT_NE(window_->TrayMenu(), nullptr);
    WalkWindow(window_->TrayMenu(), "window menu");
    window_->TrayMenu()->DestroyWindow();
    window_->ShowTrayMenu();
    ASSERT_NE(window_->TrayMenu(), nullptr);
    WalkWindow(window_->TrayMenu(), "tray menu");
    window_->TrayMenu()->DestroyWindow();

    // Every device unplugged: the notice in their place.
    test::PlugOnly(*simulator_, {});
    QWidget* notice = window_->PaintManager().FindControl("nodevice_card");
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(WaitFor([notice] { return notice->isVisible(); })) << "no notice without devices";
    WalkWindow(window_.get(), "no device");

    // The walk saw the windows' widgets, not an empty window.
    std::cout << textsChecked_ << " widgets' texts, " << readChecked_ << " drawings read, " << lookCount_
              << " controls disabled and enabled again\n";
    EXPECT_GT(readChecked_, 500);
    EXPECT_GT(lookCount_, 200);
}

INSTANTIATE_TEST_SUITE_P(StartLanguage, WindowWalk, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(std::array<const char*, 3>{"Chinese", "English", "TraditionalChinese"}[size_t(info.param)]);
                         });

}  // namespace
}  // namespace nx
