/*
 * Builds and drives the key assignment panel: a function combo, a stacked page per function number
 * holding that function's combos and number fields, and default, cancel, save and profile-save
 * buttons. ShowChoice puts a KeyPanelChoice into the controls and ReadChoice takes one out;
 * ShowKeyAction and ReadKeyChoice convert those to and from the stored actions, current_ and
 * defaults_, that ShowKeyAssignment sets. The widgets exist only after InitKeyControls, which
 * every entry point that touches them calls first. Programmatic updates block signals, so only
 * user edits emit assignmentEdited; focus on the key field emits keyCaptureWanted, and hiding or
 * showing the fields emits panelShown.
 */
#include "panels/KeySetControlUI.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "panels/PanelMetrics.h"
#include "ui/ResourceManager.h"

namespace nx::panels {
namespace {

// The function items in list order: number and name key.
struct FunctionItem {
    int function;
    const char* textId;
};
// The function combo's order. Each item's user data is its function number, which is also its page
// index; for kind 1 FillTables leaves out the DPI and gun items.
constexpr FunctionItem kFunctionItems[] = {
    {kFunctionDefault, "keyset_function_default_text"},   {kFunctionMouseButton, "keyset_function_mouse_text"},
    {kFunctionKeyboardKey, "keyset_function_keyboard_text"}, {kFunctionShortcut, "keyset_function_shortcut_text"},
    {kFunctionMedia, "keyset_function_media_text"},         {kFunctionSystem, "keyset_function_system_text"},
    {kFunctionMacro, "keyset_function_macro_text"},         {kFunctionDpi, "keyset_function_dpi_text"},
    {kFunctionFire, "keyset_function_fire_text"},           {kFunctionSwing, "keyset_function_swing_text"},
    {kFunctionWheel, "keyset_function_wheel_text"},         {kFunctionGunKey, "keyset_function_gun_text"},
};

// Index 4 is kPlayModeRepeat, the mode that shows the repeat count.
constexpr const char* kPlayModeIds[kPlayModeCount] = {
    "keyset_macro_mode_0_text", "keyset_macro_mode_1_text", "keyset_macro_mode_2_text",
    "keyset_macro_mode_3_text", "keyset_macro_mode_4_text",
};
// Indices are the modifier button ids, so a checked button's id is the modifier choice 0..4.
constexpr const char* kModifierIds[kModifierChoices] = {
    "keyset_modifier_none_text", "keyset_modifier_ctrl_text", "keyset_modifier_shift_text",
    "keyset_modifier_alt_text", "keyset_modifier_win_text",
};

// Reads "12ab" as 12, and "", "ab" or a missing edit as 0; a digit run too long for int also gives
// 0 from toInt.
int Number(const QLineEdit* edit) {
    // Leading digits; anything else reads as 0.
    const QString text = edit ? edit->text().trimmed() : QString();
    qsizetype n = 0;
    while (n < text.size() && text[n].isDigit()) ++n;
    return n ? text.left(n).toInt() : 0;
}

// Signals are blocked so that showing a value is not reported as a user edit.
void SetNumber(QLineEdit* edit, int value) {
    QSignalBlocker block(edit);
    edit->setText(QString::number(value));
}

// An out-of-range index, -1 included, clears the selection. Signals are blocked, so selecting on
// the function combo also skips the page-following connection; callers set the page themselves.
void Select(QComboBox* combo, int index) {
    QSignalBlocker block(combo);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// The validator, owned by the edit, accepts only 0..highest while typing.
QLineEdit* NumberEdit(const char* name, int highest, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(new QIntValidator(0, highest, edit));
    edit->setFixedSize(80, kPanelRowHeight);
    return edit;
}

QComboBox* Combo(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setFixedHeight(kPanelRowHeight);
    combo->setMinimumWidth(220);
    return combo;
}

}  // namespace

// Controls are built only by InitKeyControls.
CKeySetControlUI::CKeySetControlUI(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("KeySetControl"));
}

// A missing translation shows its id, so an untranslated entry is still visible and identifiable.
QString CKeySetControlUI::Text(const char* id) const {
    const QString text = ui::CResourceManager::GetInstance().GetText(QLatin1String(id));
    return text.isEmpty() ? QLatin1String(id) : text;
}

// Looks a control up by object name anywhere under the frame; null if none has it.
QWidget* CKeySetControlUI::Control(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }

// Runs once (built_). Every control goes into layout_ rather than the frame itself, so ShowPanel
// can hide the whole panel while the frame keeps its place in the page.
void CKeySetControlUI::InitKeyControls() {
    if (built_) return;
    built_ = true;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    layout_ = new QWidget(this);
    layout_->setObjectName(QStringLiteral("keyset_layout"));
    outer->addWidget(layout_);
    auto* box = new QVBoxLayout(layout_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);

    auto label = [this](const char* textId, QWidget* parent) {
        auto* l = new QLabel(Text(textId), parent);
        l->setProperty("textid", QLatin1String(textId));
        l->setProperty("role", QStringLiteral("fieldname"));
        l->setMinimumWidth(110);
        l->setFixedHeight(kPanelRowHeight);
        return l;
    };

    auto* head = new QWidget(layout_);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    keyName_ = new QLabel(head);
    keyName_->setObjectName(QStringLiteral("keyset_key_name"));
    keyName_->setProperty("role", QStringLiteral("section"));
    headRow->addWidget(keyName_);
    headRow->addStretch(1);
    box->addWidget(head);

    auto* functionRow = new QWidget(layout_);
    auto* functionLine = new QHBoxLayout(functionRow);
    functionLine->setContentsMargins(0, 0, 0, 0);
    functionLine->addWidget(label("keyset_function_label_text", functionRow));
    function_ = Combo("keyset_function_combo", functionRow);
    functionLine->addWidget(function_);
    functionLine->addStretch(1);
    box->addWidget(functionRow);

    // One page per function number 0..11 in number order, so the page index is the function
    // number; kFunctionNone is shown on page 0 through std::max.
    pages_ = new QStackedWidget(layout_);
    pages_->setObjectName(QStringLiteral("function_switch_tablayout"));
    box->addWidget(pages_);
    std::vector<QWidget*> page(kKeyFunctionCount);
    std::vector<QGridLayout*> grid(kKeyFunctionCount);
    for (int i = 0; i < kKeyFunctionCount; ++i) {
        page[size_t(i)] = new QWidget(pages_);
        page[size_t(i)]->setObjectName(QStringLiteral("keyset_function_page_") + QString::number(i));
        grid[size_t(i)] = new QGridLayout(page[size_t(i)]);
        grid[size_t(i)]->setContentsMargins(0, 0, 0, 0);
        grid[size_t(i)]->setHorizontalSpacing(10);
        grid[size_t(i)]->setVerticalSpacing(8);
        grid[size_t(i)]->setColumnStretch(2, 1);
        pages_->addWidget(page[size_t(i)]);
    }
    // Label in column 0, control in column 1; column 2 stretches and takes the spare width.
    auto row = [&](int p, int r, const char* textId, QWidget* control) {
        grid[size_t(p)]->addWidget(label(textId, page[size_t(p)]), r, 0);
        grid[size_t(p)]->addWidget(control, r, 1);
    };
    // A stretching row under the last one keeps the rows at the top; the default page has no rows.
    auto finish = [&](int p, int rows) { grid[size_t(p)]->setRowStretch(rows, 1); };
    finish(kFunctionDefault, 0);

    mouseKey_ = Combo("keyset_mousekey_combo", page[kFunctionMouseButton]);
    row(kFunctionMouseButton, 0, "keyset_button_label_text", mouseKey_);
    finish(kFunctionMouseButton, 1);

    // Pointer swing and wheel: a direction, then count, delay and speed.
    const struct {
        int function;
        const char* names;
        QComboBox** direction;
        QLineEdit** count;
        QLineEdit** delay;
        QLineEdit** speed;
    } movements[] = {
        {kFunctionSwing, "keyset_mouseswing", &swingDirection_, &swingCount_, &swingDelay_, &swingSpeed_},
        {kFunctionWheel, "keyset_mousewheel", &wheelDirection_, &wheelCount_, &wheelDelay_, &wheelSpeed_},
    };
    for (const auto& m : movements) {
        QWidget* on = page[size_t(m.function)];
        const std::string names = m.names;
        *m.direction = Combo((names + "_combo").c_str(), on);
        *m.count = NumberEdit((names + "_num_edit").c_str(), 15, on);
        *m.delay = NumberEdit((names + "_delay_edit").c_str(), 15, on);
        *m.speed = NumberEdit((names + "_speed_edit").c_str(), 127, on);
        row(m.function, 0, "keyset_direction_label_text", *m.direction);
        // Count named in the label column, delay and speed beside it: the
        // page stays as low as the panel's room under the keyboard picture.
        auto* fields = new QWidget(on);
        auto* line = new QHBoxLayout(fields);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(*m.count);
        for (const auto& [textId, field] :
             {std::pair{"keyset_delay_label_text", *m.delay}, std::pair{"keyset_speed_label_text", *m.speed}}) {
            QLabel* name = label(textId, fields);
            name->setMinimumWidth(0);
            line->addSpacing(8);
            line->addWidget(name);
            line->addWidget(field);
        }
        line->addStretch(1);
        grid[size_t(m.function)]->addWidget(label("keyset_count_label_text", on), 1, 0);
        // The field row spans columns 1 and 2, so delay and speed can use the stretching column.
        grid[size_t(m.function)]->addWidget(fields, 1, 1, 1, 2);
        finish(m.function, 2);
    }

    dpi_ = Combo("keyset_mousedpi_combo", page[kFunctionDpi]);
    row(kFunctionDpi, 0, "keyset_dpi_label_text", dpi_);
    finish(kFunctionDpi, 1);

    // Both values go into a single byte each in ReadKeyChoice, hence at most 255.
    fireInterval_ = NumberEdit("keyset_mousefire_interval_edit", 255, page[kFunctionFire]);
    fireCount_ = NumberEdit("keyset_mousefire_num_edit", 255, page[kFunctionFire]);
    row(kFunctionFire, 0, "keyset_interval_label_text", fireInterval_);
    row(kFunctionFire, 1, "keyset_count_label_text", fireCount_);
    finish(kFunctionFire, 2);

    keyText_ = new QLineEdit(page[kFunctionKeyboardKey]);
    keyText_->setObjectName(QStringLiteral("keyset_keyboard_text_edit"));
    // The key is captured, never typed.
    keyText_->setReadOnly(true);
    keyText_->setFixedHeight(kPanelRowHeight);
    keyText_->setMinimumWidth(220);
    keyText_->setPlaceholderText(Text("keyset_press_key_text"));
    keyText_->setProperty("placeholderid", QStringLiteral("keyset_press_key_text"));
    row(kFunctionKeyboardKey, 0, "keyset_key_label_text", keyText_);
    auto* modifierRow = new QWidget(page[kFunctionKeyboardKey]);
    auto* modifierLine = new QHBoxLayout(modifierRow);
    modifierLine->setContentsMargins(0, 0, 0, 0);
    // Exclusive, so checking one modifier unchecks the others; button ids 0..4 are the modifier
    // choices.
    modifiers_ = new QButtonGroup(this);
    modifiers_->setExclusive(true);
    for (int i = 0; i < kModifierChoices; ++i) {
        auto* option = new QPushButton(Text(kModifierIds[i]), modifierRow);
        option->setObjectName(QStringLiteral("key_ComBox_check_") + QString::number(i));
        option->setProperty("textid", QLatin1String(kModifierIds[i]));
        option->setProperty("role", QStringLiteral("segment"));
        option->setCheckable(true);
        option->setFocusPolicy(Qt::NoFocus);
        option->setFixedHeight(kPanelRowHeight);
        option->setMinimumWidth(64);
        modifiers_->addButton(option, i);
        modifierLine->addWidget(option);
    }
    modifierLine->addStretch(1);
    row(kFunctionKeyboardKey, 1, "keyset_modifier_label_text", modifierRow);
    finish(kFunctionKeyboardKey, 2);

    media_ = Combo("keyset_media_combo", page[kFunctionMedia]);
    row(kFunctionMedia, 0, "keyset_media_label_text", media_);
    finish(kFunctionMedia, 1);
    system_ = Combo("keyset_system_combo", page[kFunctionSystem]);
    row(kFunctionSystem, 0, "keyset_system_label_text", system_);
    finish(kFunctionSystem, 1);

    macro_ = Combo("keyset_macro_combo", page[kFunctionMacro]);
    playMode_ = Combo("keyset_macro_over_combo", page[kFunctionMacro]);
    row(kFunctionMacro, 0, "keyset_macro_label_text", macro_);
    row(kFunctionMacro, 1, "keyset_play_mode_label_text", playMode_);
    // Hidden until the repeat mode is chosen with a macro (OnPlayModeChanged) or ShowChoice shows
    // a repeat.
    cycleLayout_ = new QWidget(page[kFunctionMacro]);
    cycleLayout_->setObjectName(QStringLiteral("keyset_macro_cycle_layout"));
    auto* cycleLine = new QHBoxLayout(cycleLayout_);
    cycleLine->setContentsMargins(0, 0, 0, 0);
    cycleLine->addWidget(label("keyset_repeat_label_text", cycleLayout_));
    // The repeat count becomes one byte in ReadKeyChoice.
    cycleEdit_ = NumberEdit("keyset_macro_cycle_edit", 255, cycleLayout_);
    cycleLine->addWidget(cycleEdit_);
    cycleLine->addStretch(1);
    grid[kFunctionMacro]->addWidget(cycleLayout_, 2, 0, 1, 3);
    cycleLayout_->setVisible(false);
    finish(kFunctionMacro, 3);

    gun_ = Combo("keyset_gunkey_combo", page[kFunctionGunKey]);
    row(kFunctionGunKey, 0, "keyset_gun_label_text", gun_);
    finish(kFunctionGunKey, 1);
    shortcut_ = Combo("keyset_combokey_combo", page[kFunctionShortcut]);
    row(kFunctionShortcut, 0, "keyset_shortcut_label_text", shortcut_);
    finish(kFunctionShortcut, 1);

    auto* buttons = new QWidget(layout_);
    auto* buttonLine = new QHBoxLayout(buttons);
    buttonLine->setContentsMargins(0, 0, 0, 0);
    buttonLine->setSpacing(10);
    auto button = [&](const char* name, const char* textId, const char* role) {
        auto* b = new QPushButton(Text(textId), buttons);
        b->setObjectName(QLatin1String(name));
        b->setProperty("textid", QLatin1String(textId));
        b->setProperty("role", QLatin1String(role));
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(kPanelRowHeight + 2);
        b->setMinimumWidth(110);
        buttonLine->addWidget(b);
        return b;
    };
    // Default sits alone on the left; the stretch pushes cancel, save and profile save to the
    // right.
    defaultButton_ = button("key_butt_keydefalut", "keyset_default_btn_text", "secondary");
    buttonLine->addStretch(1);
    cancelButton_ = button("key_butt_keycancel", "keyset_cancel_btn_text", "secondary");
    saveButton_ = button("key_butt_keysave", "keyset_save_btn_text", "primary");
    profileSaveButton_ = button("key_butt_prosave", "keyset_prosave_btn_text", "primary");
    box->addWidget(buttons);
    box->addStretch(1);

    // Fills the lists before the connections below, so the first fill emits nothing.
    FillTables();
    // The page follows the function, the repeat count the play mode.
    connect(function_, &QComboBox::currentIndexChanged, this, [this](int item) {
        pages_->setCurrentIndex(std::max(GetItemFunction(item), 0));
    });
    connect(playMode_, &QComboBox::currentIndexChanged, this, [this] { OnPlayModeChanged(); });
    ConnectControls();
}

// Combos report each change at once; number fields report when they lose focus (eventFilter), and
// the key field asks for key capture instead.
void CKeySetControlUI::ConnectControls() {
    // The function list shows its function's fields as the key holds them
    // (or their first choices) before the choice applies.
    connect(function_, &QComboBox::currentIndexChanged, this, [this] {
        SelectFunction(SelectedFunction());
        emit assignmentEdited();
    });
    for (QComboBox* combo : {mouseKey_, swingDirection_, wheelDirection_, dpi_, media_, system_, macro_, playMode_, gun_,
                             shortcut_})
        connect(combo, &QComboBox::currentIndexChanged, this, &CKeySetControlUI::assignmentEdited);
    for (QLineEdit* edit : {swingCount_, swingDelay_, swingSpeed_, wheelCount_, wheelDelay_, wheelSpeed_, fireInterval_,
                            fireCount_, cycleEdit_, keyText_})
        edit->installEventFilter(this);
    // The choice that was left also reports; only the new one applies.
    connect(modifiers_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) emit assignmentEdited();
    });
    connect(defaultButton_, &QAbstractButton::clicked, this, [this] {
        ShowDefaultAssignment();
        emit assignmentEdited();
    });
    // Cancel re-shows the stored action without reporting, since nothing was edited.
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { ShowCurrentAssignment(); });
    // Save and profile save emit the same signal as any edit.
    connect(saveButton_, &QAbstractButton::clicked, this, &CKeySetControlUI::assignmentEdited);
    connect(profileSaveButton_, &QAbstractButton::clicked, this, &CKeySetControlUI::assignmentEdited);
}

// Focus into or out of the key field turns key capture on or off; losing focus on any other
// watched field reports its value. Events are always passed on, never consumed.
bool CKeySetControlUI::eventFilter(QObject* watched, QEvent* event) {
    const bool in = event->type() == QEvent::FocusIn;
    if (watched == keyText_ && (in || event->type() == QEvent::FocusOut)) emit keyCaptureWanted(in);
    else if (event->type() == QEvent::FocusOut) emit assignmentEdited();
    return QFrame::eventFilter(watched, event);
}

// Keeps the selected position across the refill when it still exists, else selects nothing;
// signals blocked as in Select.
void CKeySetControlUI::FillCombo(QComboBox* combo, const std::vector<std::string>& nameKeys) {
    QSignalBlocker block(combo);
    const int selected = combo->currentIndex();
    combo->clear();
    for (const std::string& key : nameKeys) combo->addItem(Text(key.c_str()));
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

// The function list is rebuilt around the selected function number, not its position, because
// dropping items shifts positions: on kind 1 the list has 10 items and Fire sits at index 7
// instead of 8.
void CKeySetControlUI::FillTables() {
    auto keysOf = [](std::span<const devices::NamedKeyCode> table) {
        std::vector<std::string> keys;
        for (const auto& e : table) keys.emplace_back(e.nameKey);
        return keys;
    };
    {
        QSignalBlocker block(function_);
        // Read before clear(), which would lose the selection.
        const int selected = SelectedFunction();
        function_->clear();
        for (const FunctionItem& item : kFunctionItems) {
            if (kind_ == 1 && (item.function == kFunctionDpi || item.function == kFunctionGunKey)) continue;
            function_->addItem(Text(item.textId), item.function);
        }
        function_->setCurrentIndex(FindFunctionItem(selected));
    }
    FillCombo(mouseKey_, keysOf(devices::MouseButtonTable()));
    FillCombo(dpi_, keysOf(devices::DpiTable()));
    FillCombo(media_, keysOf(devices::MediaTable()));
    FillCombo(system_, keysOf(devices::SystemTable()));
    FillCombo(shortcut_, keysOf(ShortcutTable()));
    // Index 0 and 1 are c.direction 0 and 1.
    FillCombo(swingDirection_, {"mouse_key_left_Swing", "mouse_key_right_Swing"});
    FillCombo(wheelDirection_, {"mouse_key_up_Swing", "mouse_key_down_Swing"});
    FillCombo(gun_, {"gun_1_txt", "gun_2_txt", "gun_3_txt", "gun_4_txt"});
    FillCombo(playMode_, std::vector<std::string>(std::begin(kPlayModeIds), std::end(kPlayModeIds)));
}

// Does nothing before the controls exist. The key text is translated again from the stored name
// key, since the field holds only translated text.
void CKeySetControlUI::RetranslateItems() {
    if (!built_) return;
    FillTables();
    if (!keyNameKey_.empty()) keyText_->setText(Text(keyNameKey_.c_str()));
    keyText_->setPlaceholderText(Text("keyset_press_key_text"));
}

// The function list depends on the kind, so the tables are refilled.
void CKeySetControlUI::SetDeviceKind(int kind) {
    InitKeyControls();
    kind_ = kind;
    FillTables();
}

// The names' count is the macroCount given to the model, so the combo and macroNames_ must stay
// aligned index for index; the selection is cleared rather than carried over.
void CKeySetControlUI::SetMacroNames(const std::vector<std::string>& names) {
    InitKeyControls();
    macroNames_ = names;
    QSignalBlocker block(macro_);
    macro_->clear();
    for (const std::string& name : names) macro_->addItem(QString::fromStdString(name));
    macro_->setCurrentIndex(-1);
}

// Out-of-range indices are ignored; list and combo lose the same entry to keep them aligned.
void CKeySetControlUI::RemoveMacroItem(int index) {
    if (index < 0 || size_t(index) >= macroNames_.size()) return;
    macroNames_.erase(macroNames_.begin() + index);
    QSignalBlocker block(macro_);
    macro_->removeItem(index);
}

void CKeySetControlUI::RenameMacroItem(int index, const QString& name) {
    if (index < 0 || size_t(index) >= macroNames_.size()) return;
    macroNames_[size_t(index)] = name.toStdString();
    macro_->setItemText(index, name);
}

// -1 when the function is not in this device's list or before the controls exist.
int CKeySetControlUI::FindFunctionItem(int function) const {
    if (!function_) return -1;
    for (int i = 0; i < function_->count(); ++i)
        if (function_->itemData(i).toInt() == function) return i;
    return -1;
}

// -1 for a position that has no item or no data.
int CKeySetControlUI::GetItemFunction(int item) const {
    if (!function_ || item < 0 || item >= function_->count()) return -1;
    const QVariant data = function_->itemData(item);
    return data.isValid() ? data.toInt() : -1;
}

int CKeySetControlUI::SelectedFunction() const { return function_ ? GetItemFunction(function_->currentIndex()) : -1; }

// Example: current_ is a DPI action and Macro is chosen; the shown function 4 differs from 9, so
// FirstChoiceOf opens on the first macro played once, or on empty lists without macros. Default
// and keyboard key have no first choice: only the item and page change, and the fields keep what
// they held.
void CKeySetControlUI::SelectFunction(int function) {
    InitKeyControls();
    // A list page opens on what the key does when it does this function,
    // else on a choice of its own (FirstChoiceOf): never on an empty list.
    KeyPanelChoice shown = ShowKeyAction(current_, defaults_, macroNames_.size(), nullptr);
    if (shown.function != function) {
        const std::optional<KeyPanelChoice> first = FirstChoiceOf(function, macroNames_.size());
        if (!first) {
            Select(function_, FindFunctionItem(function));
            pages_->setCurrentIndex(std::max(function, 0));
            return;
        }
        shown = *first;
    }
    ShowChoice(shown);
}

// Choice -1 unchecks every button. Each button is signal-blocked, so no edit is reported.
void CKeySetControlUI::SetModifierChoice(int choice) {
    InitKeyControls();
    // An exclusive group cannot clear its last choice.
    modifiers_->setExclusive(false);
    for (QAbstractButton* b : modifiers_->buttons()) {
        QSignalBlocker block(b);
        b->setChecked(modifiers_->id(b) == choice);
    }
    modifiers_->setExclusive(true);
}

// -1 when no button is checked, which ReadKeyChoice writes as no modifier.
int CKeySetControlUI::GetModifierChoice() const { return modifiers_ ? modifiers_->checkedId() : -1; }

// The default button is not among these and stays enabled.
void CKeySetControlUI::EnableButtons(bool on) {
    for (QAbstractButton* b : {saveButton_, cancelButton_, profileSaveButton_})
        if (b) b->setEnabled(on);
}

// isVisibleTo looks at layout_'s own visibility relative to the frame, so the change is detected
// even while the page is hidden; panelShown fires only on a change.
void CKeySetControlUI::ShowPanel(bool on) {
    InitKeyControls();
    const bool was = layout_->isVisibleTo(this);
    layout_->setVisible(on);
    if (was != on) emit panelShown(on);
}

void CKeySetControlUI::SetKeyName(const QString& name) {
    InitKeyControls();
    keyName_->setText(name);
}

// Disabling the frame disables every control in it.
void CKeySetControlUI::SetRecording(bool on) { setEnabled(!on); }

// The repeat row is shown only for play mode 4 with a macro selected.
void CKeySetControlUI::OnPlayModeChanged() {
    if (!playMode_) return;
    const bool repeat = playMode_->currentIndex() == kPlayModeRepeat;
    const bool macroChosen = macro_->currentIndex() >= 0;
    cycleLayout_->setVisible(repeat && macroChosen);
}

// Only the selected function's fields are filled; the rest keep their defaults, which
// ReadKeyChoice ignores.
KeyPanelChoice CKeySetControlUI::ReadChoice() const {
    KeyPanelChoice c;
    c.function = SelectedFunction();
    switch (c.function) {
        case kFunctionMouseButton: c.choice = mouseKey_->currentIndex(); break;
        case kFunctionDpi: c.choice = dpi_->currentIndex(); break;
        case kFunctionMedia: c.choice = media_->currentIndex(); break;
        case kFunctionSystem: c.choice = system_->currentIndex(); break;
        case kFunctionShortcut: c.choice = shortcut_->currentIndex(); break;
        case kFunctionSwing:
            // Index 1 is direction 1; anything else, no selection included, counts as 0.
            c.direction = swingDirection_->currentIndex() == 1 ? 1 : 0;
            c.count = Number(swingCount_);
            c.delay = Number(swingDelay_);
            c.speed = Number(swingSpeed_);
            break;
        case kFunctionWheel:
            c.direction = wheelDirection_->currentIndex() == 1 ? 1 : 0;
            c.count = Number(wheelCount_);
            c.delay = Number(wheelDelay_);
            c.speed = Number(wheelSpeed_);
            break;
        case kFunctionFire:
            c.interval = Number(fireInterval_);
            c.count = Number(fireCount_);
            break;
        case kFunctionKeyboardKey:
            c.modifier = GetModifierChoice();
            // The stored name key counts only while its text is shown, so a cleared field reads as
            // no key.
            c.keyNameKey = keyText_->text().isEmpty() ? std::string() : keyNameKey_;
            break;
        case kFunctionMacro:
            c.macro = macro_->currentIndex();
            c.playMode = playMode_->currentIndex();
            c.repeat = Number(cycleEdit_);
            c.repeatShown = cycleLayout_->isVisibleTo(this);
            break;
        case kFunctionGunKey: c.gun = gun_->currentIndex(); break;
        default: break;
    }
    return c;
}

// All updates are signal-blocked, so showing a choice never reports an edit.
void CKeySetControlUI::ShowChoice(const KeyPanelChoice& c) {
    InitKeyControls();
    switch (c.function) {
        case kFunctionMouseButton: Select(mouseKey_, c.choice); break;
        case kFunctionDpi: Select(dpi_, c.choice); break;
        case kFunctionMedia: Select(media_, c.choice); break;
        case kFunctionSystem: Select(system_, c.choice); break;
        case kFunctionShortcut: Select(shortcut_, c.choice); break;
        case kFunctionSwing:
            Select(swingDirection_, c.direction);
            SetNumber(swingCount_, c.count);
            SetNumber(swingDelay_, c.delay);
            SetNumber(swingSpeed_, c.speed);
            break;
        case kFunctionWheel:
            Select(wheelDirection_, c.direction);
            SetNumber(wheelCount_, c.count);
            SetNumber(wheelDelay_, c.delay);
            SetNumber(wheelSpeed_, c.speed);
            break;
        case kFunctionFire:
            SetNumber(fireInterval_, c.interval);
            SetNumber(fireCount_, c.count);
            break;
        case kFunctionMacro:
            Select(macro_, c.macro);
            // A play mode is shown only together with a macro.
            Select(playMode_, c.macro >= 0 ? c.playMode : -1);
            SetNumber(cycleEdit_, c.repeat);
            cycleLayout_->setVisible(c.repeatShown);
            break;
        case kFunctionGunKey: Select(gun_, c.gun); break;
        default: break;
    }
    // Leaving the keyboard page clears its key and modifiers, so they do not reappear when that
    // function is chosen later.
    if (c.function != kFunctionKeyboardKey) {
        // What another function showed is no key of this one.
        keyNameKey_.clear();
        QSignalBlocker block(keyText_);
        keyText_->clear();
        SetModifierChoice(-1);
    } else {
        keyNameKey_ = c.keyNameKey;
        QSignalBlocker block(keyText_);
        keyText_->setText(c.keyNameKey.empty() ? QString() : Text(c.keyNameKey.c_str()));
        SetModifierChoice(c.modifier);
    }
    const int item = FindFunctionItem(c.function);
    Select(function_, item);
    // The combo change above was blocked, so the page is set here.
    pages_->setCurrentIndex(std::max(c.function, 0));
    // A function this device's list does not have: nothing to show.
    ShowPanel(item >= 0);
}

// Both halves must be stored before showing, since the shown choice compares the current action
// with the default.
void CKeySetControlUI::ShowKeyAssignment(const KeyAssignment& assignment) {
    current_ = assignment.current;
    defaults_ = assignment.defaults;
    ShowCurrentAssignment();
}

// Works on a copy so current_ stays as stored until ReadAssignment writes the default back.
void CKeySetControlUI::ShowDefaultAssignment() {
    KeyAction shown = defaults_;
    ShowChoice(ShowKeyAction(shown, defaults_, macroNames_.size(), nullptr));
}

void CKeySetControlUI::ShowCurrentAssignment() {
    // Passing current_ lets ShowKeyAction reset a keyboard code that names no key to 20 00 00.
    ShowChoice(ShowKeyAction(current_, defaults_, macroNames_.size(), &current_));
}

// The key index is kept, so the captured code stays bound to the key being edited.
void CKeySetControlUI::SetCapturedKey(const KeyAction& action) {
    InitKeyControls();
    const uint16_t key = current_.keyIndex;
    current_ = action;
    current_.keyIndex = key;
    keyNameKey_.clear();
    // The entry of the key itself; a modifier alone is a modifier entry.
    for (const devices::NamedKeyCode& e : devices::KeyboardKeyTable()) {
        // With a usage, the modifier byte is ignored and the plain key is looked up: 20 02 04
        // finds the entry 20 00 04. Without one, the modifier byte itself is looked up: 20 02 00
        // finds a modifier entry.
        if (e.code.type == action.type && e.code.param1 == (action.param2 ? 0 : action.param1) &&
            e.code.param2 == action.param2) {
            keyNameKey_ = e.nameKey;
            break;
        }
    }
    {
        QSignalBlocker block(keyText_);
        keyText_->setText(keyNameKey_.empty() ? QString() : Text(keyNameKey_.c_str()));
    }
    // Only a modifier pressed alone moves the modifier buttons; a key with a modifier leaves them
    // as they were.
    if (action.param2 == 0 && action.param1 != 0) SetModifierChoice(ModifierChoiceOf(action.param1));
}

// current_ is updated too, so a later cancel shows what was just read.
KeyAction CKeySetControlUI::ReadAssignment() {
    current_ = ReadKeyChoice(ReadChoice(), current_, defaults_, macroNames_.size());
    return current_;
}

}  // namespace nx::panels
