// The macro editor's rows as a list model and a view: what the view is told
// after recording, moves and deletes (Qt's model tester watches every
// change), the delay typed in place reaching the row and the macro file,
// the names again after a language change, and a full macro without a widget
// per row.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QItemSelectionModel>
#include <QTest>
#include <memory>

#include "panels/DeviceHook.h"
#include "panels/MacroControlUI.h"
#include "panels/MacroEditorModel.h"
#include "panels/MacroRowDelegate.h"
#include "panels/MacroRowsModel.h"
#include "profiles/MacroLibrary.h"
#include "ui/ResourceManager.h"

namespace nx::panels {
namespace {

constexpr uint8_t kScanA = 0x1E, kScanB = 0x30;

// Complaints of Qt's model tester fail the test that caused them.
QStringList g_complaints;
void CollectComplaints(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && context.category && QByteArray(context.category) == "qt.modeltest")
        g_complaints << message;
}

class CheckedModel {
public:
    CheckedModel() : rows(editor, [](const std::string& id) { return QString::fromStdString(id); }) {
        g_complaints.clear();
        previous_ = qInstallMessageHandler(CollectComplaints);
        tester_ = std::make_unique<QAbstractItemModelTester>(
            &rows, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~CheckedModel() {
        tester_.reset();
        qInstallMessageHandler(previous_);
        EXPECT_TRUE(g_complaints.isEmpty()) << g_complaints.join(QLatin1Char('\n')).toStdString();
    }
    QStringList Column(int role) const {
        QStringList out;
        for (int i = 0; i < rows.rowCount(); ++i) out << rows.index(i).data(role).toString();
        return out;
    }

    MacroEditorModel editor;
    MacroRowsModel rows;

private:
    QtMessageHandler previous_ = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

Json::Value KeyEvent(int button, bool down, int delay) {
    Json::Value e(Json::objectValue);
    e["Type"] = 10;
    e["Action"] = down ? "down" : "up";
    e["Button"] = button;
    e["Delay"] = std::to_string(delay);
    return e;
}

// Four rows A B C D (delays 10..40); each operation on the row a view's
// selection chose (the view moves its current row while told of a removal),
// then the names and delays the model gives, in order.
TEST(MacroRowsModel, MovesAndDeletesReachTheView) {
    enum Op { kUp, kDown, kTop, kBottom, kDelete, kDeleteAll };
    struct Case {
        const char* what;
        int selected;
        Op op;
        bool done;
        std::vector<int> order;  // the first rows' positions, in the new order
    };
    const Case cases[] = {
        {"up", 2, kUp, true, {0, 2, 1, 3}},
        {"down", 1, kDown, true, {0, 2, 1, 3}},
        {"top", 2, kTop, true, {2, 0, 1, 3}},
        {"bottom", 1, kBottom, true, {0, 2, 3, 1}},
        {"up from the top", 0, kUp, false, {0, 1, 2, 3}},
        {"down from the bottom", 3, kDown, false, {0, 1, 2, 3}},
        {"bottom from the bottom", 3, kBottom, false, {0, 1, 2, 3}},
        {"delete", 1, kDelete, true, {0, 2, 3}},
        {"delete without a row", -1, kDelete, false, {0, 1, 2, 3}},
        {"delete all", 1, kDeleteAll, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckedModel m;
        m.rows.Load({KeyEvent(4, true, 10), KeyEvent(5, true, 20), KeyEvent(6, true, 30), KeyEvent(7, true, 40)});
        const QStringList names = m.Column(Qt::DisplayRole);
        const QStringList delays = m.Column(Qt::EditRole);
        ASSERT_EQ(names.size(), 4);
        // A view's selection that chooses the row, as the list's does.
        QItemSelectionModel view(&m.rows);
        QObject::connect(&view, &QItemSelectionModel::currentRowChanged,
                         [&m](const QModelIndex& current) { m.editor.Select(current.row()); });
        view.setCurrentIndex(m.rows.index(c.selected), QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(m.editor.Selected(), c.selected);
        // A delay typed but not saved: a moved row shows its event's own again.
        if (c.selected >= 0) {
            ASSERT_TRUE(m.rows.setData(m.rows.index(c.selected), QStringLiteral("99")));
        }
        const QPersistentModelIndex chosen = m.rows.index(c.selected);
        QSignalSpy changed(&m.rows, &QAbstractItemModel::dataChanged);
        bool done = false;
        switch (c.op) {
            case kUp: done = m.rows.MoveUp(); break;
            case kDown: done = m.rows.MoveDown(); break;
            case kTop: done = m.rows.MoveTop(); break;
            case kBottom: done = m.rows.MoveBottom(); break;
            case kDelete: done = m.rows.DeleteEvent(); break;
            case kDeleteAll: m.rows.DeleteAllEvents(), done = true; break;
        }
        EXPECT_EQ(done, c.done);
        QStringList wantNames, wantDelays;
        for (int i : c.order) wantNames << names[i], wantDelays << delays[i];
        if (!done && c.selected >= 0) wantDelays[c.selected] = QStringLiteral("99");
        EXPECT_EQ(m.Column(Qt::DisplayRole), wantNames);
        EXPECT_EQ(m.Column(Qt::EditRole), wantDelays);
        EXPECT_EQ(m.rows.rowCount(), int(m.editor.Rows().size()));
        if (c.op <= kBottom && done) {
            // The view's own index of the row went with it, and it heard of
            // the delay shown again.
            ASSERT_TRUE(chosen.isValid());
            EXPECT_EQ(chosen.row(), m.editor.Selected());
            EXPECT_EQ(chosen.data().toString(), names[c.selected]);
            ASSERT_EQ(changed.count(), 1);
            EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), m.editor.Selected());
        }
    }
}

// Recording appends one row at a time (never a reset), the earlier row's
// delay is told as changed, and a recording before the selected row lands
// above it.
TEST(MacroRowsModel, RecordedEventsAreInsertedOneByOne) {
    CheckedModel m;
    QSignalSpy inserted(&m.rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&m.rows, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&m.rows, &QAbstractItemModel::dataChanged);
    m.editor.StartRecording(kTimeRecord, 50, 1000);
    const struct {
        bool down;
        uint8_t scan;
        uint32_t at;
    } keys[] = {{true, kScanA, 1100}, {false, kScanA, 1180}, {true, kScanB, 1300}, {false, kScanB, 1340}};
    for (const auto& k : keys) m.rows.Apply(m.editor.RecordKey(kHookAppend, k.down, k.scan, false, k.at));
    EXPECT_EQ(m.rows.rowCount(), 4);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(inserted.count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(inserted[i][1].toInt(), i);
        EXPECT_EQ(inserted[i][2].toInt(), i);
    }
    EXPECT_EQ(m.Column(Qt::EditRole), (QStringList{"80", "120", "40", "0"}));
    EXPECT_EQ(changed.count(), 3);  // each earlier row's delay

    m.editor.Select(1);
    m.editor.StartRecording(kTimeIgnore, 50, 2000);
    m.rows.Apply(m.editor.RecordKey(kHookBefore, true, kScanB, false, 2100));
    ASSERT_EQ(inserted.count(), 5);
    EXPECT_EQ(inserted[4][1].toInt(), 1);
    const QStringList names = m.Column(Qt::DisplayRole);
    ASSERT_EQ(names.size(), 5);
    EXPECT_EQ(names[1], names[3]);  // the new B above the A's release
    EXPECT_EQ(reset.count(), 0);
}

// What a delay may be set to in place: digits up to 65535, or nothing while
// typed; the row keeps its text otherwise.
TEST(MacroRowsModel, DelayTextsTakenAndRefused) {
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"300", true}, {"0", true},     {"65535", true},   {"", true},   {"65536", false},
        {"-1", false}, {"12a", false},  {"1234567", false}, {" 5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CheckedModel m;
        m.rows.Load({KeyEvent(4, true, 10)});
        EXPECT_EQ(m.rows.setData(m.rows.index(0), QString::fromLatin1(c.text)), c.taken);
        EXPECT_EQ(m.rows.index(0).data(Qt::EditRole).toString(), c.taken ? QString::fromLatin1(c.text) : "10");
        EXPECT_FALSE(m.rows.setData(m.rows.index(0), QStringLiteral("7"), Qt::DisplayRole));
    }
}

// The editor widget offscreen with a macro library in a folder of its own.
class MacroEditorView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ui.SetMacroFolder(folder.path().toStdString());
        ui.LoadMacroList();
        ASSERT_FALSE(ui.AddMacro().empty());
        ui.resize(800, 500);
        ui.show();
    }
    void TearDown() override { ui::CResourceManager::GetInstance().ResetLanguage(); }
    QLineEdit* DelayField() { return ui.ActionList()->findChild<QLineEdit*>(QStringLiteral("macro_delay")); }

    QTemporaryDir folder;
    CMacroControlUI ui;
};

// The four row moves are told apart by their pictures (fonts that lack the
// arrows with a bar drew "to the top" as "up"), each picture's words in its
// tool tip.
TEST_F(MacroEditorView, TheRowMovesShowFourDifferentArrows) {
    std::vector<QImage> pictures;
    for (const char* name : {"macro_btn_uptop", "macro_btn_up", "macro_btn_down", "macro_btn_downbottom"}) {
        auto* b = ui.findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
        EXPECT_FALSE(b->toolTip().isEmpty()) << name;
        pictures.push_back(b->icon().pixmap(QSize(16, 16)).toImage());
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
}

// A click on a row's delay box opens its field; what is typed reaches the
// row at once (a save before the field closes keeps it), Enter closes it and
// tells the window to save, and the macro file holds the delay.
TEST_F(MacroEditorView, DelayEditedInPlaceIsKeptAndSaved) {
    ASSERT_TRUE(ui.InsertMouseButton(QStringLiteral("left_click")));
    ASSERT_EQ(ui.RowCount(), 2);
    QListView* view = ui.ActionList();
    const QRect row1 = view->visualRect(view->model()->index(1, 0));
    const QPoint box = MacroRowDelegate::DelayRect(row1, view->fontMetrics()).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QApplication::processEvents();
    QLineEdit* field = DelayField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), ui.RowDelayText(1));

    QSignalSpy edited(&ui, &CMacroControlUI::delayEdited);
    field->selectAll();
    field->insert(QStringLiteral("300"));
    EXPECT_EQ(ui.RowDelayText(1), "300");
    ASSERT_TRUE(ui.Save());
    EXPECT_EQ(ui.Library().LoadMacro(0).at(1)["Delay"].asString(), "300");
    // Typing on: 30099 fits, a digit more would pass 65535 and is refused.
    for (int i = 0; i < 3; ++i) field->insert(QStringLiteral("9"));
    EXPECT_EQ(ui.RowDelayText(1), "30099");
    EXPECT_TRUE(edited.isEmpty());

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QApplication::processEvents();  // the field closes queued
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited[0][0].toInt(), 1);
    ASSERT_TRUE(ui.Save());
    EXPECT_EQ(ui.Library().LoadMacro(0).at(1)["Delay"].asString(), "30099");
    EXPECT_EQ(ui.Library().LoadMacro(0).at(0)["Delay"].asString(), "50");
}

// A language change gives the rows their names in the new language, and the
// view is told so.
TEST_F(MacroEditorView, LanguageChangeRenamesTheRows) {
    auto& texts = ui::CResourceManager::GetInstance();
    ASSERT_TRUE(texts.LoadLanguage(QStringLiteral(NXRB31_SOURCE_DIR "/skin/lan_en.xml")));
    ASSERT_TRUE(ui.InsertMouseButton(QStringLiteral("right_down")));
    const QString english = ui.RowNameText(0);
    ASSERT_FALSE(english.isEmpty());
    const std::string key = DescribeMacroEvent(ui.Model().Rows().at(0).event).nameKey;
    EXPECT_EQ(english, texts.GetText(QString::fromStdString(key)));

    ASSERT_TRUE(texts.LoadLanguage(QStringLiteral(NXRB31_SOURCE_DIR "/skin/lan_cn.xml")));
    QSignalSpy changed(ui.RowsModel(), &QAbstractItemModel::dataChanged);
    ui.RetranslateRows();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed[0][2].value<QList<int>>().contains(Qt::DisplayRole));
    EXPECT_EQ(ui.RowNameText(0), texts.GetText(QString::fromStdString(key)));
    EXPECT_NE(ui.RowNameText(0), english);
}

// A macro of 4000 rows opens as 4000 rows with no widget per row; a
// recording into it adds nothing beyond the limit.
TEST_F(MacroEditorView, FullMacroOpensWithoutWidgetsPerRow) {
    std::vector<Json::Value> events;
    for (int i = 0; i < int(kMaxRecordedEvents); ++i) events.push_back(KeyEvent(4 + i / 2 % 26, i % 2 == 0, i % 100));
    ASSERT_TRUE(ui.Library().SaveMacroEvents(0, events));
    ui.SelectMacro(0);
    QApplication::processEvents();
    ASSERT_EQ(ui.RowCount(), int(kMaxRecordedEvents));
    EXPECT_EQ(ui.RowDelayText(3999), "99");
    EXPECT_LT(ui.ActionList()->viewport()->findChildren<QWidget*>().size(), 5);

    ui.StartRecording(kTimeIgnore, 0);
    HookKeyboardRecord a;
    a.scanCode = kScanA;
    ui.OnHookKey(kHookAppend, kWmKeyDown, a, 10);
    ui.StopRecording();
    EXPECT_EQ(ui.RowCount(), int(kMaxRecordedEvents));
}

}  // namespace
}  // namespace nx::panels
