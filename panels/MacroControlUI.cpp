#include "panels/MacroControlUI.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "panels/DeviceHook.h"
#include "panels/PanelMetrics.h"
#include "profiles/SequenceArea.h"
#include "ui/Controls.h"
#include "ui/ResourceManager.h"

namespace nx::panels {
namespace {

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
    const char* prefix;
    int button;
};
constexpr ButtonEntry kButtonEntries[] = {
    {"left_", 1}, {"middle_", 4}, {"right_", 2}, {"forward_", 0x10}, {"back_", 0x08},
};

constexpr const char* kRecordEntries[] = {
    "redio_previous_record_time", "redio_previous_constant_time", "redio_previous_ignore_time",
    "redio_later_record_time",    "redio_later_constant_time",    "redio_later_ignore_time",
    "macro_action_edit",
};

}  // namespace

CMacroControlUI::CMacroControlUI(QWidget* parent) : QFrame(parent) { setObjectName(QStringLiteral("MacroControl")); }

QString CMacroControlUI::Text(const std::string& id) const {
    const QString text = ui::CResourceManager::GetInstance().GetText(QString::fromStdString(id));
    return text.isEmpty() ? QString::fromStdString(id) : text;
}

QWidget* CMacroControlUI::Control(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }

void CMacroControlUI::Build() {
    if (built_) return;
    built_ = true;
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);

    auto* nameTab = new QWidget(this);
    nameTab->setObjectName(QStringLiteral("macro_name_tab"));
    nameTab->setFixedWidth(170);
    auto* nameBox = new QVBoxLayout(nameTab);
    nameBox->setContentsMargins(0, 0, 0, 0);
    nameBox->setSpacing(6);
    names_ = new QListWidget(nameTab);
    names_->setObjectName(QStringLiteral("macro_name_list"));
    names_->setProperty("role", QStringLiteral("plainlist"));
    nameBox->addWidget(names_, 1);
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
    outer->addWidget(nameTab);

    auto* right = new QWidget(this);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(6);
    auto* recordRow = new QHBoxLayout;
    recordRow->setSpacing(8);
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
    fixedEdit_ = Edit(delayTab, delayLine, "macro_fixed_time_edit", 65535, QStringLiteral("50"), 70);
    auto* ms = new QLabel(Text("macro_ms_text"), delayTab);
    ms->setProperty("textid", QStringLiteral("macro_ms_text"));
    delayLine->addWidget(ms);
    delayLine->addStretch(1);
    rightBox->addWidget(delayTab);

    actions_ = new QListWidget(right);
    actions_->setObjectName(QStringLiteral("macro_action_list"));
    actions_->setProperty("role", QStringLiteral("plainlist"));
    actions_->setUniformItemSizes(true);
    actions_->setContextMenuPolicy(Qt::CustomContextMenu);
    rightBox->addWidget(actions_, 1);
    connect(actions_, &QListWidget::currentRowChanged, this, [this](int row) { model_.Select(row); });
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
        const char* arrow;
        const char* tipId;
    } arrows[] = {
        {"macro_btn_uptop", "\u2912", "macro_top_btn_text"},
        {"macro_btn_up", "\u2191", "macro_up_btn_text"},
        {"macro_btn_down", "\u2193", "macro_down_btn_text"},
        {"macro_btn_downbottom", "\u2913", "macro_bottom_btn_text"},
    };
    for (const auto& a : arrows) {
        auto* b = Button(actionTab, actionTabLine, a.name, a.tipId);
        b->setText(QString::fromUtf8(a.arrow));
        b->setProperty("textid", QVariant());
        b->setProperty("tooltipid", QLatin1String(a.tipId));
        b->setToolTip(Text(a.tipId));
        b->setFixedWidth(36);
    }
    Button(actionTab, actionTabLine, "macro_btn_delete", "macro_delete_row_btn_text");
    Button(actionTab, actionTabLine, "macro_btn_deleteall", "macro_delete_all_btn_text");
    actionLine->addWidget(actionTab);
    actionLine->addStretch(1);
    rightBox->addWidget(actionLayout);

    auto* moveLayout = new QWidget(right);
    moveLayout->setObjectName(QStringLiteral("mouse_move_layout"));
    auto* moveGrid = new QGridLayout(moveLayout);
    moveGrid->setContentsMargins(0, 0, 0, 0);
    moveGrid->setSpacing(4);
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

    scrollTimer_ = new QTimer(this);
    scrollTimer_->setSingleShot(true);
    scrollTimer_->setInterval(kScrollTimerMs);
    connect(scrollTimer_, &QTimer::timeout, this, [this] {
        if (QListWidgetItem* item = actions_->currentItem()) actions_->scrollToItem(item);
    });
    UpdateEnabled();
}

void CMacroControlUI::SetMacroFolder(const std::string& folder) { library_.SetMacroFolder(folder); }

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

void CMacroControlUI::LoadMacroList() {
    Build();
    library_.LoadMacroList();
    if (library_.Selected() < 0 && library_.Count() > 0) library_.Select(0);
    FillNames();
    ShowSelectedMacro();
}

void CMacroControlUI::SelectMacro(int number) {
    library_.Select(number);
    QSignalBlocker block(names_);
    names_->setCurrentRow(library_.Selected());
    ShowSelectedMacro();
}

void CMacroControlUI::UpdateEnabled() {
    const bool usable = !library_.MacroFilePath(library_.Selected()).empty();
    for (const char* name : {"macro_action_layout", "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub",
                             "macro_btn_name_edit"})
        ui::SetEnabled(Control(name), usable);
}

void CMacroControlUI::ShowSelectedMacro() {
    Build();
    if (library_.MacroFilePath(library_.Selected()).empty())
        model_.Clear();
    else
        model_.Load(library_.LoadMacro(library_.Selected()));
    RebuildRows();
    UpdateEnabled();
}

bool CMacroControlUI::Save() { return library_.SaveMacro(library_.Selected(), model_.Rows()); }

std::string CMacroControlUI::AddMacro() {
    const std::string name = library_.AddMacro();
    if (name.empty()) return name;
    FillNames();
    ShowSelectedMacro();
    return name;
}

RenameMacroResult CMacroControlUI::RenameMacro() {
    const std::string name = nameEdit_->text().toStdString();
    const RenameMacroResult result = library_.RenameMacro(name);
    if (result == RenameMacroResult::kRenamed) {
        if (QListWidgetItem* item = names_->item(library_.Selected())) item->setText(QString::fromStdString(name));
        nameEdit_->clear();
    }
    return result;
}

int CMacroControlUI::DeleteMacro() {
    const int k = library_.DeleteMacro();
    if (k < 0) return k;
    FillNames();
    ShowSelectedMacro();
    return k;
}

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

bool CMacroControlUI::MoveUp() {
    if (!model_.MoveUp()) return false;
    RebuildRows();
    return true;
}
bool CMacroControlUI::MoveDown() {
    if (!model_.MoveDown()) return false;
    RebuildRows();
    return true;
}
bool CMacroControlUI::MoveTop() {
    if (!model_.MoveTop()) return false;
    RebuildRows();
    return true;
}
bool CMacroControlUI::MoveBottom() {
    if (!model_.MoveBottom()) return false;
    RebuildRows();
    return true;
}
bool CMacroControlUI::DeleteEvent() {
    if (!model_.DeleteEvent()) return false;
    RebuildRows();
    return true;
}
bool CMacroControlUI::DeleteAllEvents() {
    model_.DeleteAllEvents();
    RebuildRows();
    return true;
}

void CMacroControlUI::InsertMouseMove(int direction) {
    static const char* const kEdits[] = {"mouse_x_left_edit", "mouse_x_right_edit", "mouse_y_up_edit",
                                         "mouse_y_down_edit"};
    if (direction < 0 || direction > 3) return;
    const int distance = MacroEditorModel::MoveDistance(ui::GetText(Control(kEdits[direction])).toStdString());
    model_.SetFixedDelay(ReadFixedDelay());
    Apply(model_.InsertEvent(direction < 2 ? 4 : 5, direction % 2 == 0, distance));
}

bool CMacroControlUI::InsertMouseButton(const QString& entry) {
    for (const ButtonEntry& b : kButtonEntries) {
        if (!entry.startsWith(QLatin1String(b.prefix))) continue;
        const QString what = entry.mid(qsizetype(strlen(b.prefix)));
        model_.SetFixedDelay(ReadFixedDelay());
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

void CMacroControlUI::StartRecording(int timeMode, uint32_t nowMs) {
    const uint16_t fixed = timeMode == kTimeFixed ? ReadFixedDelay() : model_.FixedDelay();
    model_.StartRecording(timeMode, fixed, nowMs);
    recording_ = true;
    EnableEditing(false);
}

void CMacroControlUI::StopRecording() {
    recording_ = false;
    EnableEditing(true);
    Save();
}

void CMacroControlUI::EnableEditing(bool flag) {
    for (const char* name : {"macro_name_tab", "macro_tab_macroaction_edit", "macro_tab_macrodelay_edit",
                             "macro_action_list"})
        ui::SetEnabled(Control(name), flag);
    ui::SetVisible(Control("macro_btn_starredio"), flag);
    ui::SetVisible(Control("macro_btn_stopredio"), !flag);
}

void CMacroControlUI::OnHookKey(int mode, uintptr_t wParam, const HookKeyboardRecord& record, uint32_t nowMs) {
    const bool down = wParam == kWmKeyDown || wParam == kWmSysKeyDown;
    Apply(model_.RecordKey(mode, down, uint8_t(record.scanCode), (record.flags & 1) != 0, nowMs));
}

void CMacroControlUI::OnHookMouse(int mode, uintptr_t wParam, const HookMouseRecord& record, uint32_t nowMs) {
    bool onStop = false;
    if (QWidget* stop = Control("macro_btn_stopredio"); stop && stop->isVisible()) {
        const QRect screenRect(stop->mapToGlobal(QPoint(0, 0)), stop->size());
        onStop = screenRect.contains(QPoint(record.x, record.y));
    }
    Apply(model_.RecordMouse(mode, uint32_t(wParam), int(record.buttonData >> 16), onStop, nowMs));
}

// --- Rows ----------------------------------------------------------------------------

void CMacroControlUI::SetRowText(QWidget* rowWidget, const MacroRow& row) {
    const MacroEventView view = DescribeMacroEvent(row.event);
    auto* name = rowWidget->findChild<QLabel*>(QStringLiteral("macro_action_name"));
    auto* direction = rowWidget->findChild<QLabel*>(QStringLiteral("macro_action_direction"));
    name->setText(view.nameKey.empty() ? QString() : Text(view.nameKey));
    name->setProperty("style", view.keyboard ? "macro_label_keyboard_style" : "macro_label_mouse_style");
    name->setProperty("namekey", QString::fromStdString(view.nameKey));
    if (view.plainText) {
        direction->setProperty("style", "macro_label_text_style");
        direction->setText(QString::fromStdString(view.text));
    } else {
        direction->setProperty("style", view.down ? "macro_label_down_style" : "macro_label_up_style");
        direction->setText(view.down ? QStringLiteral("\u2193") : QStringLiteral("\u2191"));
    }
    auto* delay = rowWidget->findChild<QLineEdit*>(QStringLiteral("macro_delay"));
    QSignalBlocker block(delay);
    delay->setText(QString::fromStdString(row.delayText));
}

QWidget* CMacroControlUI::MakeRow(const MacroRow& row) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("macro_action"));
    w->setFixedHeight(kPanelRowHeight);
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(8, 0, 8, 0);
    auto* name = new QLabel(w);
    name->setObjectName(QStringLiteral("macro_action_name"));
    name->setMinimumWidth(180);
    auto* direction = new QLabel(w);
    direction->setObjectName(QStringLiteral("macro_action_direction"));
    direction->setFixedWidth(60);
    auto* delay = new QLineEdit(w);
    delay->setObjectName(QStringLiteral("macro_delay"));
    delay->setMaxLength(6);
    delay->setValidator(new QIntValidator(0, 65535, delay));
    delay->setFixedSize(80, 25);
    delay->setStyleSheet(QStringLiteral("background-color: #444444;"));
    line->addWidget(name);
    line->addWidget(direction);
    line->addStretch(1);
    line->addWidget(delay);
    auto* ms = new QLabel(QStringLiteral("ms"), w);
    line->addWidget(ms);
    connect(delay, &QLineEdit::textEdited, this, [this, w](const QString& text) {
        for (int i = 0; i < actions_->count(); ++i) {
            if (actions_->itemWidget(actions_->item(i)) != w) continue;
            if (size_t(i) < model_.Rows().size()) model_.Rows()[size_t(i)].delayText = text.toStdString();
            break;
        }
    });
    SetRowText(w, row);
    return w;
}

void CMacroControlUI::RebuildRows() {
    QSignalBlocker block(actions_);
    actions_->setUpdatesEnabled(false);
    actions_->clear();
    for (const MacroRow& row : model_.Rows()) {
        auto* item = new QListWidgetItem(actions_);
        item->setSizeHint(QSize(0, kPanelRowHeight));
        actions_->setItemWidget(item, MakeRow(row));
    }
    actions_->setUpdatesEnabled(true);
    ShowSelection();
}

void CMacroControlUI::ShowSelection() {
    QSignalBlocker block(actions_);
    actions_->setCurrentRow(model_.Selected());
    if (model_.Selected() < 0) actions_->clearSelection();
}

void CMacroControlUI::Apply(const RowChange& change) {
    if (!change.changed) return;
    if (change.inserted >= 0) {
        QSignalBlocker block(actions_);
        auto* item = new QListWidgetItem;
        item->setSizeHint(QSize(0, kPanelRowHeight));
        actions_->insertItem(change.inserted, item);
        actions_->setItemWidget(item, MakeRow(model_.Rows()[size_t(change.inserted)]));
    }
    for (int row : {change.delayUpdated, change.replaced})
        if (row >= 0)
            if (QWidget* w = actions_->itemWidget(actions_->item(row))) SetRowText(w, model_.Rows()[size_t(row)]);
    ShowSelection();
    scrollTimer_->start();
}

QString CMacroControlUI::RowDelayText(int row) const {
    QWidget* w = actions_->itemWidget(actions_->item(row));
    auto* delay = w ? w->findChild<QLineEdit*>(QStringLiteral("macro_delay")) : nullptr;
    return delay ? delay->text() : QString();
}

QString CMacroControlUI::RowNameText(int row) const {
    QWidget* w = actions_->itemWidget(actions_->item(row));
    auto* name = w ? w->findChild<QLabel*>(QStringLiteral("macro_action_name")) : nullptr;
    return name ? name->text() : QString();
}

int CMacroControlUI::RowCount() const { return actions_ ? actions_->count() : 0; }

void CMacroControlUI::SelectRow(int row) {
    model_.Select(row);
    ShowSelection();
}

void CMacroControlUI::RetranslateRows() {
    if (nameEdit_) nameEdit_->setPlaceholderText(Text("macro_new_name_text"));
    for (int i = 0; i < actions_->count() && size_t(i) < model_.Rows().size(); ++i)
        if (QWidget* w = actions_->itemWidget(actions_->item(i))) SetRowText(w, model_.Rows()[size_t(i)]);
}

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
        menu.actions().back()->setEnabled(hasRow);
    }
    menu.addSeparator();
    for (const ButtonEntry& b : kButtonEntries) {
        QMenu* sub = menu.addMenu(Text(std::string("macro_menu_") + b.prefix + "text"));
        for (const char* what : {"down", "up", "click"}) add(sub, (std::string(b.prefix) + what).c_str());
    }
    QAction* chosen = menu.exec(global);
    if (chosen && menuHandler_) menuHandler_(chosen->objectName());
}

}  // namespace nx::panels
