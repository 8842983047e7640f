/*
 * Builds and drives the macro editor panel: a list of macro names from library_, an event list
 * view shown through rowsModel_ over model_, record and stop buttons, a fixed-delay field, row
 * move and delete buttons, and mouse-move and mouse-button inserts. Build creates the widgets
 * once, on first use. Name operations go to library_ and then refill the list and reload the
 * selected macro's rows. Every row edit goes to model_, which returns a RowChange. Apply hands
 * that change to rowsModel_ and re-selects the current row. The changingRows_ flag stays set
 * during those programmatic selection changes, so the view's currentRowChanged does not feed them
 * back into model_. Recording runs StartRecording, then the OnHook callbacks, then StopRecording,
 * which saves.
 */
#include "panels/MacroControlUI.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "panels/DeviceHook.h"
#include "panels/MacroRowDelegate.h"
#include "panels/MacroRowsModel.h"
#include "panels/PanelMetrics.h"
#include "profiles/SequenceArea.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"

namespace nx::panels {
namespace {

// A move button's arrow, drawn rather than taken from a font: fonts differ
// in which arrows they have, and the fallbacks drew "to the top" and "up"
// alike. `toEnd` adds the bar that means "all the way".
QIcon MoveArrow(bool down, bool toEnd, const QColor& colour) {
    // Paints one 16x16 logical icon at device pixel ratios 1, 1.5 and 2, so scaled screens pick a
    // sharp pixmap.
    const int size = 16;
    QIcon icon;
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        QPixmap pixmap(int(size * ratio), int(size * ratio));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Mirrors y into size minus y, so the same upward path paints a downward arrow.
        if (down) p.setTransform(QTransform(1, 0, 0, -1, 0, size));
        p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // With the bar drawn at y 2, the tip drops to 5 so it clears the bar. Without the bar, the
        // tip sits at 2.5.
        const qreal tip = toEnd ? 5.0 : 2.5;
        if (toEnd) p.drawLine(QPointF(3, 2), QPointF(13, 2));
        p.drawLine(QPointF(8, tip), QPointF(8, 14));
        QPainterPath head;
        head.moveTo(3.5, tip + 4.5);
        head.lineTo(8, tip);
        head.lineTo(12.5, tip + 4.5);
        p.drawPath(head);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The text is looked up by key, and the key itself is shown when the lookup is empty. The key
// stays on the button as the "textid" property.
QPushButton* Button(QWidget* parent, QLayout* into, const char* name, const char* textId, const char* role = "secondary") {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    const QString text = ui::CResourceManager::GetInstance().GetText(QLatin1String(textId));
    b->setText(text.isEmpty() ? QLatin1String(textId) : text);
    b->setProperty("textid", QLatin1String(textId));
    b->setProperty("role", QLatin1String(role));
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(kPanelRowHeight);
    into->addWidget(b);
    return b;
}

// The validator limits typed digits to 0..highest and is parented to the edit, so it is deleted
// with it.
QLineEdit* Edit(QWidget* parent, QLayout* into, const char* name, int highest, const QString& text, int width = 64) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setValidator(new QIntValidator(0, highest, e));
    e->setFixedSize(width, kPanelRowHeight);
    into->addWidget(e);
    return e;
}

// The row-menu entries: inserts by button and what they insert.
struct ButtonEntry {
    // The prefix is the start of a menu entry's object name; button is the value passed to
    // InsertEvent for it.
    const char* prefix;
    int button;
};
// The row menu builds entries such as "right_click" from prefix plus "down", "up" or "click", and
// InsertMouseButton parses those same names back.
constexpr ButtonEntry kButtonEntries[] = {
    {"left_", 1}, {"middle_", 4}, {"right_", 2}, {"forward_", 0x10}, {"back_", 0x08},
};

// These entries are disabled while no row is selected; like all menu entries, their object names
// go to menuHandler_.
constexpr const char* kRecordEntries[] = {
    "redio_previous_record_time", "redio_previous_constant_time", "redio_previous_ignore_time",
    "redio_later_record_time",    "redio_later_constant_time",    "redio_later_ignore_time",
    "macro_action_edit",
};

}  // namespace

// Creates no child widgets; Build runs on the first LoadMacroList or ShowSelectedMacro.
CMacroControlUI::CMacroControlUI(QWidget* parent) : QFrame(parent) { setObjectName(QStringLiteral("MacroControl")); }

// The rows' model stops listening to model_ while model_ is still there.
CMacroControlUI::~CMacroControlUI() { delete rowsModel_; }

// Falls back to the key itself when the resource manager has no text for it.
QString CMacroControlUI::Text(const std::string& id) const {
    const QString text = ui::CResourceManager::GetInstance().GetText(QString::fromStdString(id));
    return text.isEmpty() ? QString::fromStdString(id) : text;
}

// A recursive findChild on every call. It returns null before Build or for an unknown name.
QWidget* CMacroControlUI::Control(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }

// built_ makes later calls return at once, so callers can call Build freely.
void CMacroControlUI::Build() {
    if (built_) return;
    built_ = true;
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);

    auto* nameTab = new QWidget(this);
    nameTab->setObjectName(QStringLiteral("macro_name_tab"));
    nameTab->setFixedWidth(210);
    auto* nameBox = new QVBoxLayout(nameTab);
    nameBox->setContentsMargins(0, 0, 0, 0);
    nameBox->setSpacing(6);
    names_ = new QListWidget(nameTab);
    names_->setObjectName(QStringLiteral("macro_name_list"));
    names_->setProperty("role", QStringLiteral("plainlist"));
    nameEdit_ = new QLineEdit(nameTab);
    nameEdit_->setObjectName(QStringLiteral("macro_edit_macroname"));
    nameEdit_->setFixedHeight(kPanelRowHeight);
    nameEdit_->setMaxLength(40);
    nameEdit_->setPlaceholderText(Text("macro_new_name_text"));
    nameBox->addWidget(nameEdit_);
    auto* nameButtons = new QHBoxLayout;
    nameButtons->setSpacing(4);
    Button(nameTab, nameButtons, "macro_btn_name_add", "macro_add_btn_text");
    Button(nameTab, nameButtons, "macro_btn_name_edit", "macro_rename_btn_text");
    Button(nameTab, nameButtons, "macro_btn_name_sub", "macro_delete_btn_text");
    nameBox->addLayout(nameButtons);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->setSpacing(4);
    Button(nameTab, fileButtons, "macro_btn_import", "macro_import_btn_text");
    Button(nameTab, fileButtons, "macro_btn_export", "macro_export_btn_text");
    nameBox->addLayout(fileButtons);
    // The name field and its buttons above the list: in a low tab the list
    // shrinks or scrolls, never the buttons a first macro needs.
    nameBox->addWidget(names_, 1);
    outer->addWidget(nameTab);

    auto* right = new QWidget(this);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(6);
    auto* recordRow = new QHBoxLayout;
    recordRow->setSpacing(8);
    // Only the record button shows at first; EnableEditing swaps it with the stop button.
    Button(right, recordRow, "macro_btn_starredio", "macro_record_btn_text", "primary")->setMinimumWidth(120);
    auto* stop = Button(right, recordRow, "macro_btn_stopredio", "macro_stop_btn_text", "primary");
    stop->setMinimumWidth(120);
    stop->setVisible(false);
    recordRow->addStretch(1);
    Button(right, recordRow, "macro_btn_cancel", "macro_cancel_btn_text");
    Button(right, recordRow, "macro_btn_save", "macro_save_btn_text", "primary");
    rightBox->addLayout(recordRow);
    auto* delayTab = new QWidget(right);
    delayTab->setObjectName(QStringLiteral("macro_tab_macrodelay_edit"));
    auto* delayLine = new QHBoxLayout(delayTab);
    delayLine->setContentsMargins(0, 0, 0, 0);
    auto* check = new QCheckBox(Text("macro_fixed_delay_text"), delayTab);
    check->setObjectName(QStringLiteral("macro_check_time"));
    check->setProperty("textid", QStringLiteral("macro_fixed_delay_text"));
    check->setFocusPolicy(Qt::NoFocus);
    fixedCheck_ = check;
    delayLine->addWidget(check);
    // The fixed delay starts at 50 and accepts 0 to 65535; ReadFixedDelay rewrites it when it
    // differs from the model.
    fixedEdit_ = Edit(delayTab, delayLine, "macro_fixed_time_edit", 65535, QStringLiteral("50"), 70);
    auto* ms = new QLabel(Text("macro_ms_text"), delayTab);
    ms->setProperty("textid", QStringLiteral("macro_ms_text"));
    delayLine->addWidget(ms);
    delayLine->addStretch(1);
    rightBox->addWidget(delayTab);

    actions_ = new QListView(right);
    actions_->setObjectName(QStringLiteral("macro_action_list"));
    actions_->setProperty("role", QStringLiteral("plainlist"));
    actions_->setUniformItemSizes(true);
    actions_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows are edited only by double-click or the edit key; the delegate reports a finished delay
    // edit through delayEdited.
    actions_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // A row fits the list's width; its name is shortened rather than scrolled.
    actions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lambda lends the rows' model the panel's key-to-text lookup, so row names follow the
    // panel's language.
    rowsModel_ = new MacroRowsModel(model_, [this](const std::string& id) { return Text(id); }, this);
    rowDelegate_ = new MacroRowDelegate(actions_);
    actions_->setItemDelegate(rowDelegate_);
    actions_->setModel(rowsModel_);
    // Only a user's change of current row reaches model_. Every change the panel makes itself runs
    // with changingRows_ set, so it does not loop back into model_.Select.
    connect(actions_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!changingRows_) model_.Select(current.row());
            });
    connect(rowDelegate_, &MacroRowDelegate::delayEditFinished, this, &CMacroControlUI::delayEdited);
    connect(actions_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowRowMenu(actions_->viewport()->mapToGlobal(pos)); });

    auto* actionLayout = new QWidget(right);
    actionLayout->setObjectName(QStringLiteral("macro_action_layout"));
    auto* actionLine = new QHBoxLayout(actionLayout);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->setSpacing(4);
    auto* actionTab = new QWidget(actionLayout);
    actionTab->setObjectName(QStringLiteral("macro_tab_macroaction_edit"));
    auto* actionTabLine = new QHBoxLayout(actionTab);
    actionTabLine->setContentsMargins(0, 0, 0, 0);
    actionTabLine->setSpacing(4);
    // The moves show arrows; their words are the tool tips.
    const struct {
        const char* name;
        bool down;
        bool toEnd;
        const char* tipId;
    } arrows[] = {
        {"macro_btn_uptop", false, true, "macro_top_btn_text"},
        {"macro_btn_up", false, false, "macro_up_btn_text"},
        {"macro_btn_down", true, false, "macro_down_btn_text"},
        {"macro_btn_downbottom", true, true, "macro_bottom_btn_text"},
    };
    // The words go from the button face to the tool tip, and the key moves from "textid" to
    // "tooltipid". The arrow colour is read once here, so the pixmaps keep it if the palette later
    // changes.
    for (const auto& a : arrows) {
        auto* b = Button(actionTab, actionTabLine, a.name, a.tipId);
        b->setText(QString());
        b->setIcon(MoveArrow(a.down, a.toEnd, b->palette().color(QPalette::ButtonText)));
        b->setIconSize(QSize(16, 16));
        b->setProperty("textid", QVariant());
        b->setProperty("tooltipid", QLatin1String(a.tipId));
        b->setToolTip(Text(a.tipId));
        b->setFixedWidth(36);
    }
    Button(actionTab, actionTabLine, "macro_btn_delete", "macro_delete_row_btn_text");
    Button(actionTab, actionTabLine, "macro_btn_deleteall", "macro_delete_all_btn_text");
    actionLine->addWidget(actionTab);
    actionLine->addStretch(1);
    // The row's moves and deletes above the event list, as the names' buttons.
    rightBox->addWidget(actionLayout);
    rightBox->addWidget(actions_, 1);

    auto* moveLayout = new QWidget(right);
    moveLayout->setObjectName(QStringLiteral("mouse_move_layout"));
    auto* moveGrid = new QGridLayout(moveLayout);
    moveGrid->setContentsMargins(0, 0, 0, 0);
    moveGrid->setSpacing(4);
    // Two columns of edit-and-button pairs: left at (0,0), right at (0,1), up at (1,0) and down at
    // (1,1). Column 2 takes the spare width.
    int moveIndex = 0;
    const struct {
        const char* edit;
        const char* button;
        const char* textId;
    } moves[] = {
        {"mouse_x_left_edit", "macro_inset_moveleftkey_btn", "mouse_move_to_left_text"},
        {"mouse_x_right_edit", "macro_inset_moverightkey_btn", "mouse_move_to_right_text"},
        {"mouse_y_up_edit", "macro_inset_moveupkey_btn", "mouse_move_to_up_text"},
        {"mouse_y_down_edit", "macro_inset_movedownkey_btn", "mouse_move_to_down_text"},
    };
    for (const auto& m : moves) {
        // Each move distance starts at 10 and accepts 0 to 65535.
        auto* e = new QLineEdit(QStringLiteral("10"), moveLayout);
        e->setObjectName(QLatin1String(m.edit));
        e->setValidator(new QIntValidator(0, 65535, e));
        e->setFixedSize(52, kPanelRowHeight);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(e);
        Button(moveLayout, pair, m.button, m.textId)->setMinimumWidth(100);
        moveGrid->addLayout(pair, moveIndex / 2, moveIndex % 2);
        ++moveIndex;
    }
    moveGrid->setColumnStretch(2, 1);
    rightBox->addWidget(moveLayout);
    outer->addWidget(right, 1);

    // Apply starts this single-shot timer only when it is idle, so a burst of recorded rows
    // scrolls the list once per interval, to whatever row is current when it fires.
    scrollTimer_ = new QTimer(this);
    scrollTimer_->setSingleShot(true);
    scrollTimer_->setInterval(kScrollTimerMs);
    connect(scrollTimer_, &QTimer::timeout, this, [this] {
        if (const QModelIndex current = actions_->currentIndex(); current.isValid()) actions_->scrollTo(current);
    });
    UpdateEnabled();
}

void CMacroControlUI::SetMacroFolder(const std::string& folder) { library_.SetMacroFolder(folder); }

// Signals are blocked while the list is cleared and refilled, so no selection change is reported.
// Each item keeps the macro's guid under Qt::UserRole. A Selected() of -1 leaves no current row.
void CMacroControlUI::FillNames() {
    QSignalBlocker block(names_);
    names_->clear();
    for (const MacroEntry& e : library_.Entries()) {
        auto* item = new QListWidgetItem(QString::fromStdString(e.name), names_);
        item->setData(Qt::UserRole, QString::fromStdString(e.guid));
        item->setSizeHint(QSize(0, kPanelRowHeight));
    }
    names_->setCurrentRow(library_.Selected());
}

// After loading, the first macro is selected when nothing is selected and the library has any.
void CMacroControlUI::LoadMacroList() {
    Build();
    library_.LoadMacroList();
    if (library_.Selected() < 0 && library_.Count() > 0) library_.Select(0);
    FillNames();
    ShowSelectedMacro();
}

// The list follows library_.Selected() after the call, not the requested number, so the two cannot
// disagree.
void CMacroControlUI::SelectMacro(int number) {
    library_.Select(number);
    QSignalBlocker block(names_);
    names_->setCurrentRow(library_.Selected());
    ShowSelectedMacro();
}

// A macro counts as usable only when the selected entry has a file path. Without one, row editing,
// mouse moves, export, delete and rename are disabled.
void CMacroControlUI::UpdateEnabled() {
    const bool usable = !library_.MacroFilePath(library_.Selected()).empty();
    for (const char* name : {"macro_action_layout", "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub",
                             "macro_btn_name_edit"})
        ui::SetEnabled(Control(name), usable);
}

// With no file path, the rows are cleared instead of loaded. The guard keeps the view's row
// changes during the reset out of model_.
void CMacroControlUI::ShowSelectedMacro() {
    Build();
    const QScopedValueRollback<bool> changing(changingRows_, true);
    if (library_.MacroFilePath(library_.Selected()).empty())
        rowsModel_->Clear();
    else
        rowsModel_->Load(library_.LoadMacro(library_.Selected()));
    ShowSelection();
    UpdateEnabled();
}

// Writes model_'s rows to the selected macro and returns the library's result.
bool CMacroControlUI::Save() { return library_.SaveMacro(library_.Selected(), model_.Rows()); }

// An empty name means nothing was added, and the list and rows stay as they were.
std::string CMacroControlUI::AddMacro() {
    const std::string name = library_.AddMacro();
    if (name.empty()) return name;
    FillNames();
    ShowSelectedMacro();
    return name;
}

// Only on kRenamed does the list item take the new name and the edit empty; any other result
// leaves the typed name in place.
RenameMacroResult CMacroControlUI::RenameMacro() {
    const std::string name = nameEdit_->text().toStdString();
    const RenameMacroResult result = library_.RenameMacro(name);
    if (result == RenameMacroResult::kRenamed) {
        if (QListWidgetItem* item = names_->item(library_.Selected())) item->setText(QString::fromStdString(name));
        nameEdit_->clear();
    }
    return result;
}

// A negative result means nothing was deleted, and the panel is left unchanged.
int CMacroControlUI::DeleteMacro() {
    const int k = library_.DeleteMacro();
    if (k < 0) return k;
    FillNames();
    ShowSelectedMacro();
    return k;
}

// Checks run in order: library count, file readability, then size against kMaxImportBytes. An
// empty name back from the library is also reported as kLibraryFull. The name is written out only
// when the pointer is non-null.
MacroImportResult CMacroControlUI::ImportMacro(const QString& path, std::string* name) {
    if (library_.Count() >= kMaxMacros) return MacroImportResult::kLibraryFull;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return MacroImportResult::kUnreadable;
    if (info.size() > kMaxImportBytes) return MacroImportResult::kTooLarge;
    const std::string added = library_.ImportMacro(path.toStdString());
    if (added.empty()) return MacroImportResult::kLibraryFull;
    if (name) *name = added;
    FillNames();
    ShowSelectedMacro();
    return MacroImportResult::kImported;
}

bool CMacroControlUI::ExportMacro(const QString& path) const { return library_.ExportMacro(path.toStdString()); }

// Returns false, leaving the selection alone, when the rows' model reports no move. Otherwise the
// view re-selects the model's selected row.
bool CMacroControlUI::MoveUp() {
    const QScopedValueRollback<bool> changing(changingRows_, true);
    if (!rowsModel_->MoveUp()) return false;
    ShowSelection();
    return true;
}
bool CMacroControlUI::MoveDown() {
    const QScopedValueRollback<bool> changing(changingRows_, true);
    if (!rowsModel_->MoveDown()) return false;
    ShowSelection();
    return true;
}
bool CMacroControlUI::MoveTop() {
    const QScopedValueRollback<bool> changing(changingRows_, true);
    if (!rowsModel_->MoveTop()) return false;
    ShowSelection();
    return true;
}
bool CMacroControlUI::MoveBottom() {
    const QScopedValueRollback<bool> changing(changingRows_, true);
    if (!rowsModel_->MoveBottom()) return false;
    ShowSelection();
    return true;
}
bool CMacroControlUI::DeleteEvent() {
    const QScopedValueRollback<bool> changing(changingRows_, true);
    if (!rowsModel_->DeleteEvent()) return false;
    ShowSelection();
    return true;
}
// Always reports true, even on an empty list.
bool CMacroControlUI::DeleteAllEvents() {
    const QScopedValueRollback<bool> changing(changingRows_, true);
    rowsModel_->DeleteAllEvents();
    ShowSelection();
    return true;
}

// Directions 0 to 3 are left, right, up and down, after kEdits. Example: direction 3 reads
// "mouse_y_down_edit" and inserts InsertEvent(5, false, distance). The delay field is read first,
// so the new event uses its current value.
void CMacroControlUI::InsertMouseMove(int direction) {
    static const char* const kEdits[] = {"mouse_x_left_edit", "mouse_x_right_edit", "mouse_y_up_edit",
                                         "mouse_y_down_edit"};
    if (direction < 0 || direction > 3) return;
    const int distance = MacroEditorModel::MoveDistance(ui::GetText(Control(kEdits[direction])).toStdString());
    model_.SetFixedDelay(ReadFixedDelay());
    const QScopedValueRollback<bool> changing(changingRows_, true);
    Apply(model_.InsertEvent(direction < 2 ? 4 : 5, direction % 2 == 0, distance));
}

// Example: "right_click" matches the prefix "right_", so button 2 with "click". That inserts a
// down event and then an up event. An unknown suffix, or no matching prefix, inserts nothing and
// returns false.
bool CMacroControlUI::InsertMouseButton(const QString& entry) {
    for (const ButtonEntry& b : kButtonEntries) {
        if (!entry.startsWith(QLatin1String(b.prefix))) continue;
        const QString what = entry.mid(qsizetype(strlen(b.prefix)));
        model_.SetFixedDelay(ReadFixedDelay());
        const QScopedValueRollback<bool> changing(changingRows_, true);
        if (what == QLatin1String("down"))
            Apply(model_.InsertEvent(1, true, b.button));
        else if (what == QLatin1String("up"))
            Apply(model_.InsertEvent(1, false, b.button));
        else if (what == QLatin1String("click")) {
            Apply(model_.InsertEvent(1, true, b.button));
            Apply(model_.InsertEvent(1, false, b.button));
        } else
            return false;
        return true;
    }
    return false;
}

bool CMacroControlUI::FixedTimeChecked() const { return fixedCheck_ && fixedCheck_->isChecked(); }

// Parses the trimmed text and caps it at 65535. When the result differs from model_'s delay, the
// edit shows the capped number with signals blocked and the cursor at the end. Example: "70000"
// becomes "65535". The model itself is not updated here.
uint16_t CMacroControlUI::ReadFixedDelay() {
    const QString text = fixedEdit_->text().trimmed();
    const unsigned long value = std::min<unsigned long>(ParseDelayText(text.toStdString()), 65535);
    if (value != model_.FixedDelay()) {
        QSignalBlocker block(fixedEdit_);
        fixedEdit_->setText(QString::number(value));
        fixedEdit_->setCursorPosition(int(fixedEdit_->text().size()));
    }
    return uint16_t(value);
}

// Fixed-time mode takes the delay from the edit; other modes keep the model's stored delay.
void CMacroControlUI::StartRecording(int timeMode, uint32_t nowMs) {
    const uint16_t fixed = timeMode == kTimeFixed ? ReadFixedDelay() : model_.FixedDelay();
    model_.StartRecording(timeMode, fixed, nowMs);
    recording_ = true;
    EnableEditing(false);
}

// Saves as soon as recording ends; Save's result is not checked here.
void CMacroControlUI::StopRecording() {
    recording_ = false;
    EnableEditing(true);
    Save();
}

// Disables or enables the name tab, row buttons, delay field and event list together, and shows
// the stop button only while editing is off.
void CMacroControlUI::EnableEditing(bool flag) {
    for (const char* name : {"macro_name_tab", "macro_tab_macroaction_edit", "macro_tab_macrodelay_edit",
                             "macro_action_list"})
        ui::SetEnabled(Control(name), flag);
    ui::SetVisible(Control("macro_btn_starredio"), flag);
    ui::SetVisible(Control("macro_btn_stopredio"), !flag);
}

// Only key-down and system-key-down count as presses; any other message is a release. The scan
// code is cut to 8 bits, and bit 0 of the flags goes as its own argument.
void CMacroControlUI::OnHookKey(int mode, uintptr_t wParam, const HookKeyboardRecord& record, uint32_t nowMs) {
    const bool down = wParam == kWmKeyDown || wParam == kWmSysKeyDown;
    const QScopedValueRollback<bool> changing(changingRows_, true);
    Apply(model_.RecordKey(mode, down, uint8_t(record.scanCode), (record.flags & 1) != 0, nowMs));
}

// onStop is true when the pointer's screen position lies on the visible stop button. Only the high
// 16 bits of buttonData reach RecordMouse.
void CMacroControlUI::OnHookMouse(int mode, uintptr_t wParam, const HookMouseRecord& record, uint32_t nowMs) {
    bool onStop = false;
    if (QWidget* stop = Control("macro_btn_stopredio"); stop && stop->isVisible()) {
        const QRect screenRect(stop->mapToGlobal(QPoint(0, 0)), stop->size());
        onStop = screenRect.contains(QPoint(record.x, record.y));
    }
    const QScopedValueRollback<bool> changing(changingRows_, true);
    Apply(model_.RecordMouse(mode, uint32_t(wParam), int(record.buttonData >> 16), onStop, nowMs));
}

// --- Rows ----------------------------------------------------------------------------

void CMacroControlUI::ShowSelection() {
    // A negative selection clears the view's selection; otherwise the model's row becomes current
    // and the only selected one.
    const QScopedValueRollback<bool> changing(changingRows_, true);
    QItemSelectionModel* selection = actions_->selectionModel();
    if (model_.Selected() < 0)
        selection->clear();
    else
        selection->setCurrentIndex(rowsModel_->index(model_.Selected()), QItemSelectionModel::ClearAndSelect);
}

// An unchanged result touches neither the rows, the selection nor the scroll timer.
void CMacroControlUI::Apply(const RowChange& change) {
    if (!change.changed) return;
    const QScopedValueRollback<bool> changing(changingRows_, true);
    rowsModel_->Apply(change);
    ShowSelection();
    // The list follows a recording at most every kScrollTimerMs.
    if (!scrollTimer_->isActive()) scrollTimer_->start();
}

// Empty before Build. A row out of range gives an invalid index, whose data is empty.
QString CMacroControlUI::RowDelayText(int row) const {
    return rowsModel_ ? rowsModel_->index(row).data(Qt::EditRole).toString() : QString();
}

QString CMacroControlUI::RowNameText(int row) const {
    return rowsModel_ ? rowsModel_->index(row).data(Qt::DisplayRole).toString() : QString();
}

int CMacroControlUI::RowCount() const { return rowsModel_ ? rowsModel_->rowCount() : 0; }

// Selects in the model first, then shows it; ShowSelection's guard stops the view echoing it back.
void CMacroControlUI::SelectRow(int row) {
    model_.Select(row);
    ShowSelection();
}

// Both members are checked because this can run before Build has created them.
void CMacroControlUI::RetranslateRows() {
    if (nameEdit_) nameEdit_->setPlaceholderText(Text("macro_new_name_text"));
    if (rowsModel_) rowsModel_->Retranslate();
}

// No menu opens while recording. The menu is rebuilt each time and runs modally. The chosen
// action's object name, such as "right_click", goes to menuHandler_ when one is set.
void CMacroControlUI::ShowRowMenu(const QPoint& global) {
    if (recording_) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("macro_action_menu"));
    auto add = [&](QMenu* into, const char* entry) {
        QAction* a = into->addAction(Text(entry));
        a->setObjectName(QLatin1String(entry));
    };
    // Recording before and after the row, and replacing its key, need a row.
    const bool hasRow = model_.Selected() >= 0;
    for (const char* entry : kRecordEntries) {
        add(&menu, entry);
        // The action just added is the menu's last one, so it takes the row-dependent enabled
        // state.
        menu.actions().back()->setEnabled(hasRow);
    }
    menu.addSeparator();
    for (const ButtonEntry& b : kButtonEntries) {
        // The submenu title key is built from the prefix, for example "macro_menu_right_text".
        QMenu* sub = menu.addMenu(Text(std::string("macro_menu_") + b.prefix + "text"));
        for (const char* what : {"down", "up", "click"}) add(sub, (std::string(b.prefix) + what).c_str());
    }
    QAction* chosen = menu.exec(global);
    if (chosen && menuHandler_) menuHandler_(chosen->objectName());
}

}  // namespace nx::panels
