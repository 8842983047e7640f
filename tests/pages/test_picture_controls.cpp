// The picture's key and LED buttons and the drag selection over them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QResizeEvent>
#include <QTest>

#include "controls/DeviceKeyButton.h"
#include "controls/SelectPanel.h"

namespace nx::controls {
namespace {

// The first argument lands in the low byte, the third in the middle byte and the second in the
// high byte: (0x10, 0x20, 0x30) gives 0x203010. SetColor's second argument scales every channel by
// n / 255 with integer division, so at 128 the colour (200, 100, 50) shows as (100, 50, 25).
TEST(DeviceKeyButton, ColourWordCarriesRedBlueGreenFromTheLowByteUp) {
    CDeviceKeyButtonUI button;
    const uint32_t word = CDeviceKeyButtonUI::MakeColorWord(0x10, 0x20, 0x30);
    EXPECT_EQ(word, 0x203010u);
    button.SetShowColor(true);
    button.SetColor(word, 255);
    EXPECT_EQ(button.ShownColor(), QColor(0x10, 0x20, 0x30));
    button.SetColor(CDeviceKeyButtonUI::MakeColorWord(200, 100, 50), 128);
    EXPECT_EQ(button.ShownColor(), QColor(200 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255));
}

// A key zone's hover look ends when the pointer leaves, also when the leave
// comes without a hover event (a popup opened over it, the window left in
// one jump).
TEST(DeviceKeyButton, TheHoverLookEndsWhenThePointerLeaves) {
    // The plain image is grabbed before any hover, so it is the reference that both the hover and
    // the leave are compared with.
    CDeviceKeyButtonUI button;
    button.SetLook(CDeviceKeyButtonUI::Look::kKey);
    button.resize(40, 40);
    button.show();
    const QImage plain = button.grab().toImage();
    // WA_UnderMouse is set by hand so the button sees itself under the pointer, as a real enter
    // would leave it; sending the hover event alone does not set it.
    button.setAttribute(Qt::WA_UnderMouse, true);
    QHoverEvent enter(QEvent::HoverEnter, QPointF(20, 20), QPointF(20, 20), QPointF(-1, -1));
    QApplication::sendEvent(&button, &enter);
    EXPECT_NE(button.grab().toImage(), plain) << "no hover look";
    // A bare Leave, with no HoverLeave before it, must bring back the plain image pixel for pixel.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.grab().toImage(), plain) << "the hover look stayed";
}

// A 200 x 200 panel with four 20 x 20 buttons in its corners.
class SelectPanelTest : public ::testing::Test {
protected:
    // buttons[0] is top left, [1] top right, [2] bottom left and [3] bottom right, each spanning
    // 20 pixels from its corner point. The panel is every button's parent and deletes them with
    // itself, so the raw pointers stay valid for the whole test.
    void SetUp() override {
        panel.resize(200, 200);
        const QPoint corners[] = {{10, 10}, {170, 10}, {10, 170}, {170, 170}};
        for (const QPoint& at : corners) {
            auto* button = new CDeviceKeyButtonUI(&panel);
            button->setGeometry(QRect(at, QSize(20, 20)));
            buttons.push_back(button);
        }
        panel.show();
    }
    std::vector<bool> Selected() const {
        std::vector<bool> out;
        for (auto* b : buttons) out.push_back(b->IsSelected());
        return out;
    }
    // A press, a move through the midpoint, a move to the end and a release. The release names the
    // left button as the one let go, with no buttons still held.
    void Drag(QPoint from, QPoint to) {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // Events go straight to the panel rather than to the button under the point; the global
    // position is mapped from the local one so the two agree.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), panel.mapToGlobal(QPointF(at)), button, buttons, {});
        QApplication::sendEvent(&panel, &event);
    }

    CSelectPanelUI panel;
    std::vector<CDeviceKeyButtonUI*> buttons;
};

TEST_F(SelectPanelTest, DragSelectsWhatTheRectangleMeetsInEitherDirection) {
    struct Case {
        QPoint from, to;
        std::vector<bool> selected;
    } cases[] = {
        {{0, 0}, {100, 100}, {true, false, false, false}},
        {{100, 100}, {0, 0}, {true, false, false, false}},      // dragged up and left
        {{195, 5}, {5, 35}, {true, true, false, false}},         // right to left over the top row
        {{180, 195}, {185, 150}, {false, false, false, true}},   // a rectangle that touches one corner
        {{60, 60}, {140, 140}, {false, false, false, false}},    // nothing under it: all deselected
    };
    // Every case starts with all four buttons selected, so each false shows the drag cleared that
    // button. (195, 5) to (5, 35) spans x 5..195 and y 5..35, meeting both top buttons (y 10..30).
    // (180, 195) to (185, 150) reaches y 150, which only overlaps the bottom-right button (y
    // 170..190). (60, 60) to (140, 140) meets none, so all four end deselected.
    for (const Case& c : cases) {
        for (auto* b : buttons) b->SetSelected(true);
        Drag(c.from, c.to);
        EXPECT_EQ(Selected(), c.selected) << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y();
    }
}

// A press and a release only one pixel apart count as a click, not a drag: the selection is kept
// and no selection rectangle is left behind.
TEST_F(SelectPanelTest, AClickWithoutDragLeavesTheSelection) {
    buttons[1]->SetSelected(true);
    Send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {101, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(panel.SelectionRect().isEmpty());
}

// The drag covers the whole panel, so the hidden top-left button is skipped only because it is
// hidden.
TEST_F(SelectPanelTest, HiddenButtonsAreNeverSelected) {
    buttons[0]->hide();
    Drag({0, 0}, {199, 199});
    EXPECT_EQ(Selected(), (std::vector<bool>{false, true, true, true}));
}

// "basesize" is the layout that the button's geometry refers to. At 150 x 180 both factors are
// 1.5, so (10, 20, 20, 10) becomes (15, 30, 30, 15). At 300 x 240 the factors are 3 and 2, and the
// smaller one, 2, is used: the picture is 200 wide and is centred with (300 - 200) / 2 = 50,
// giving x = 50 + 20 = 70. The last case returns exactly to the start, so scaling starts from the
// base layout and not from the previous geometry.
TEST(SelectPanelScale, ButtonsFollowThePanelFromTheirBaseLayout) {
    CSelectPanelUI panel;
    panel.setProperty("basesize", QSize(100, 120));
    auto* button = new CDeviceKeyButtonUI(&panel);
    button->setGeometry(10, 20, 20, 10);
    const struct {
        QSize panel;
        QRect button;
    } cases[] = {
        {{100, 120}, {10, 20, 20, 10}},
        {{150, 180}, {15, 30, 30, 15}},  // display at 150 %
        {{300, 240}, {70, 40, 40, 20}},  // wider than the picture: centred
        {{100, 120}, {10, 20, 20, 10}},  // and back
    };
    for (const auto& c : cases) {
        panel.resize(c.panel);
        // The panel is never shown, and Qt holds back the resize event of a hidden widget until it
        // is shown. One is sent by hand so the buttons are laid out now.
        QResizeEvent resize(c.panel, QSize());
        QApplication::sendEvent(&panel, &resize);
        EXPECT_EQ(button->geometry(), c.button) << c.panel.width() << "x" << c.panel.height();
    }
}

}  // namespace
}  // namespace nx::controls
