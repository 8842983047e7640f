// Skins: the observer hands a choice to its receivers in the order they
// subscribed; the skin chooser under the main window's "skinbtn" changes the
// main page's background and remembers listed images and the reset in
// "main.ini" of the product folder (a temporary folder here).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/MainWnd.h"
#include "app/SkinFrame.h"
#include "app/SkinObserver.h"
#include "profiles/JsonFileStore.h"
#include "tests/support/ShellTestSetup.h"
#include "tests/support/WindowTestSetup.h"
#include "ui/Controls.h"
#include "update/UpdateService.h"

namespace nx {
namespace {

// Logs (id, image) for each call, then changes its parameter. SkinChangedParam is taken by value,
// so later receivers still get the original image, as the log shows.
struct Recorder : SkinReceiver {
    Recorder(std::vector<std::pair<int, QString>>& log, int id) : log(log), id(id) {}
    int OnSkinChanged(SkinChangedParam p) override {
        log.emplace_back(id, p.image);
        p.image = "changed by the receiver";
        return 1;
    }
    std::vector<std::pair<int, QString>>& log;
    int id;
};

TEST(SkinObserver, PublishesInSubscriptionOrderAndUnsubscribesTheFirstEntry) {
    std::vector<std::pair<int, QString>> log;
    Recorder a(log, 1), b(log, 2);
    SkinObserverType observer;
    // Subscribed b, nullptr, a, b. The duplicate is kept, so b hears twice, and the null entry is
    // skipped when publishing.
    observer.Subscribe(&b);
    observer.Subscribe(nullptr);
    observer.Subscribe(&a);
    observer.Subscribe(&b);
    EXPECT_EQ(observer.Publish({false, 0, "x.png"}), 0);
    // Each receiver has its own copy.
    EXPECT_EQ(log, (std::vector<std::pair<int, QString>>{{2, "x.png"}, {1, "x.png"}, {2, "x.png"}}));

    log.clear();
    // Only the first entry of b is removed; its later entry stays, so the order becomes a, then b.
    observer.Unsubscribe(&b);
    observer.Unsubscribe(nullptr);
    observer.Publish({false, 0, "y.png"});
    EXPECT_EQ(log, (std::vector<std::pair<int, QString>>{{1, "y.png"}, {2, "y.png"}}));

    // A receiver that leaves all its observers hears nothing more.
    log.clear();
    // DetachObservers removes b's remaining entry too.
    b.DetachObservers();
    observer.Publish({false, 0, "z.png"});
    EXPECT_EQ(log, (std::vector<std::pair<int, QString>>{{1, "z.png"}}));
}

class SkinChooser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        // Data and config homes both point at the temporary folder, so main.ini and other files
        // land there.
        qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home_.path().toLocal8Bit());
        test::PrepareShellResources();
        g_systemAwake = true;
        window_ = test::OpenMainWindow();
        ASSERT_NE(window_, nullptr);
        // The window settles (initialised and fitted to the screen) before
        // the frame is placed.
        QElapsedTimer t;
        t.start();
        while (window_->LanguageIndex() == -1 && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        // It counts as fitted once its position stays the same across 200 ms of event processing,
        // all within a 20 s bound.
        for (QPoint last = window_->pos(); t.elapsed() < 20000;) {
            for (QElapsedTimer quiet; !quiet.isValid() || quiet.elapsed() < 200;) {
                if (!quiet.isValid()) quiet.start();
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            if (window_->pos() == last) break;
            last = window_->pos();
        }
        ini_ = home_.path().toStdString() + "/NX-RB31/main.ini";
        // The user's own lines stay.
        std::filesystem::create_directories(home_.path().toStdString() + "/NX-RB31");
        // A foreign section written first, so the test can check that the skin's writes keep it.
        std::ofstream(ini_) << "[Other]\nKey=1\n";
        // The dialog is replaced by `chosenFile_`. It starts empty, which acts as a cancelled
        // dialog.
        CSkinFrame::SetImageFileChooser([this](QWidget*) { return chosenFile_; });
    }
    void TearDown() override {
        // The default chooser is restored for later tests.
        CSkinFrame::SetImageFileChooser(nullptr);
        window_.reset();
    }

    // Clicks "skinbtn", then finds the visible, not yet destroyed frame among the top-level
    // widgets. Returns nullptr when the anchor is not a button or no frame is found.
    CSkinFrame* OpenFrame() {
        QWidget* anchor = window_->PaintManager().FindControl("skinbtn");
        EXPECT_NE(anchor, nullptr);
        auto* button = qobject_cast<QAbstractButton*>(anchor);
        if (!button) return nullptr;
        button->click();
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* frame = qobject_cast<CSkinFrame*>(w); frame && frame->isVisible() && !frame->IsDestroyed()) return frame;
        return nullptr;
    }
    std::vector<QAbstractButton*> Buttons(CSkinFrame* frame, const char* name) {
        std::vector<QAbstractButton*> found;
        for (auto* b : frame->findChildren<QAbstractButton*>(QString::fromLatin1(name))) found.push_back(b);
        return found;
    }
    std::string Ini(const char* section, const char* key) {
        std::string text;
        ReadWholeFile(ini_, text);
        // Rereads the whole file on each call, so every check sees what is on disk now.
        return update::IniValue(text, section, key);
    }
    QWidget* Root() { return window_->PaintManager().FindControl("root"); }

    QTemporaryDir home_;
    std::unique_ptr<CMainWnd> window_;
    std::string ini_;
    QString chosenFile_;
};

TEST_F(SkinChooser, EveryChoiceReachesTheMainPageAndOnlyListedImagesAndTheResetAreRemembered) {
    {
        // Under the button, right edges in line.
        QWidget* anchor = window_->PaintManager().FindControl("skinbtn");
        ASSERT_NE(anchor, nullptr);
        auto* placed = new CSkinFrame(window_.get(), anchor);
        const QPoint anchorBottomRight = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
        EXPECT_TRUE(placed->isVisible());
        // geometry().right() is x + width - 1, hence the +1 to compare with the anchor's outer
        // right edge.
        EXPECT_EQ(placed->geometry().right() + 1, anchorBottomRight.x());
        EXPECT_EQ(placed->geometry().top(), anchorBottomRight.y());
        placed->Close();
    }
    CSkinFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);

    const auto images = Buttons(frame, "skin_image_btn");
    const auto colours = Buttons(frame, "skin_color_btn");
    ASSERT_GE(images.size(), 2u);
    ASSERT_GE(colours.size(), 2u);
    QWidget* tab = frame->PaintManager().FindControl("skin_tab");

    Buttons(frame, "skin_color")[0]->click();
    EXPECT_EQ(ui::GetCurSel(tab), 1);
    colours[1]->click();
    // A colour takes over the root's background and clears its image, yet nothing is written to
    // the ini.
    EXPECT_EQ(ui::GetBkColor(Root()), ui::GetBkColor(colours[1]));
    EXPECT_NE(ui::GetBkColor(Root()), 0u);
    EXPECT_EQ(ui::GetBkImage(Root()), "");
    EXPECT_EQ(Ini("SKINIMAGE", "FLAGS"), "") << "a colour is not remembered";

    Buttons(frame, "skin_image")[0]->click();
    EXPECT_EQ(ui::GetCurSel(tab), 0);
    images[1]->click();
    // A listed image clears the colour to 0 and writes FLAGS 1 and its path.
    EXPECT_EQ(ui::GetBkColor(Root()), 0u);
    EXPECT_EQ(ui::GetBkImage(Root()), ui::GetBkImage(images[1]));
    EXPECT_FALSE(ui::GetBkImage(Root()).isEmpty());
    EXPECT_EQ(Ini("SKINIMAGE", "FLAGS"), "1");
    EXPECT_EQ(Ini("SKINIMAGE", "IMAGE"), ui::GetBkImage(images[1]).toStdString());

    // A cancelled file dialog changes nothing; a chosen file shows, and is
    // not remembered.
    Buttons(frame, "skin_Custom")[0]->click();
    // `chosenFile_` is still empty here, so the dialog counts as cancelled.
    EXPECT_EQ(ui::GetBkImage(Root()), ui::GetBkImage(images[1]));
    chosenFile_ = home_.path() + "/mine.png";
    Buttons(frame, "skin_Custom")[0]->click();
    EXPECT_EQ(ui::GetBkImage(Root()), chosenFile_);
    // The ini still holds the listed image, not the chosen file.
    EXPECT_EQ(Ini("SKINIMAGE", "IMAGE"), ui::GetBkImage(images[1]).toStdString());

    Buttons(frame, "skin_reset")[0]->click();
    EXPECT_EQ(ui::GetBkImage(Root()), "common/background.png");
    EXPECT_EQ(ui::GetBkColor(Root()), 0u);
    EXPECT_EQ(Ini("SKINIMAGE", "FLAGS"), "0");
    EXPECT_EQ(Ini("SKINIMAGE", "IMAGE"), "common/background.png");
    // The reset wrote its keys while keeping the user's own section.
    EXPECT_EQ(Ini("Other", "Key"), "1");

    // Closing the frame deletes it.
    QPointer<CSkinFrame> gone(frame);
    frame->Close();
    for (int i = 0; i < 20 && gone; ++i) QApplication::processEvents();
    // Deferred deletes are not run by processEvents alone outside an event loop, so they are sent
    // explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

// Every choice changes what the window draws: the chosen colour or picture
// shows around the pages (the content area and the device list let the
// background through), clearly apart from the default background.
TEST_F(SkinChooser, EveryChoiceVisiblyChangesTheDrawnBackground) {
    QWidget* content = window_->PaintManager().FindControl("content_area");
    ASSERT_NE(content, nullptr);
    // The content area in window coordinates, for grabbing from the window.
    const QRect area(content->mapTo(window_.get(), QPoint(0, 0)), content->size());
    auto drawn = [&] {
        QApplication::processEvents();
        return window_->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The share of the area's pixels that differ from the default by at
    // least a tenth of the range in a channel.
    const QImage before = drawn();
    auto changed = [&](const QImage& after) {
        // An area of a different size counts as fully changed.
        if (after.size() != before.size()) return 1.0;
        qint64 count = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                const QRgb a = after.pixel(x, y), b = before.pixel(x, y);
                // 26 of 255 is about a tenth of a channel's range. Only the largest channel
                // difference counts.
                if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))}) >= 26)
                    ++count;
            }
        // For example, 600 changed pixels in a 100 by 50 area give 0.12, which passes the 0.10
        // bar.
        return double(count) / (double(after.width()) * after.height());
    };
    CSkinFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    const auto images = Buttons(frame, "skin_image_btn");
    const auto colours = Buttons(frame, "skin_color_btn");
    // Exact counts: four images and eight colours.
    ASSERT_EQ(images.size(), 4u);
    ASSERT_EQ(colours.size(), 8u);
    std::vector<QAbstractButton*> choices(images.begin(), images.end());
    choices.insert(choices.end(), colours.begin(), colours.end());
    for (size_t i = 0; i < choices.size(); ++i) {
        SCOPED_TRACE(i < images.size() ? ui::GetBkImage(choices[i]).toStdString()
                                       : QString::number(ui::GetBkColor(choices[i]), 16).toStdString());
        choices[i]->click();
        const double share = changed(drawn());
        EXPECT_GE(share, 0.10) << "the background hardly changes";
        // Resetting after each choice measures every choice against the default, and checks the
        // reset returns within 5%.
        Buttons(frame, "skin_reset")[0]->click();
        EXPECT_LT(changed(drawn()), 0.05) << "the reset comes back to (nearly) the default";
    }
}

TEST_F(SkinChooser, AWindowThatIsGoneHearsNoMoreChoices) {
    // Destroying the window must unsubscribe it from the shared observer.
    window_.reset();
    // Would reach a deleted window if it had stayed subscribed.
    EXPECT_EQ(SkinObserver().Publish({true, 0xFF102030u, QString()}), 0);
    // A window with no bus still subscribes; the publish below reaches its root.
    auto second = std::make_unique<CMainWnd>(nullptr);
    second->SetQuitFunction([] {});
    ASSERT_TRUE(second->Create(nullptr, QStringLiteral("NX-RB31"), 0, 0, 1000, 640));
    SkinObserver().Publish({true, 0xFF102030u, QString()});
    EXPECT_EQ(ui::GetBkColor(second->PaintManager().FindControl("root")), 0xFF102030u);
}

}  // namespace
}  // namespace nx
