/*
 * Presents the rows a MacroEditorModel keeps as a flat Qt list and wraps each editing operation in
 * the matching begin and end calls, so a view hears of single inserts, moves and removals instead
 * of a reset. shown_ is the count the view was told of: rowCount reports it, while data and
 * setData check the editor model's own rows. Inserts arrive through the listener pair set in the
 * constructor, moves and deletes go through the wrappers here, and Apply squares up changes made
 * elsewhere.
 */
#include "panels/MacroRowsModel.h"

#include "profiles/SequenceArea.h"

namespace nx::panels {

MacroRowsModel::MacroRowsModel(MacroEditorModel& rows, TextOf text, QObject* parent)
    : QAbstractListModel(parent), rows_(rows), text_(std::move(text)), shown_(int(rows.Rows().size())) {
    // The first callback runs before the editor model inserts at `at`, the second after it; shown_
    // grows only in the second, so between them rowCount still gives the old count Qt expects.
    rows_.SetInsertListener({[this](int at) { beginInsertRows(QModelIndex(), at, at); },
                             [this](int) {
                                 ++shown_;
                                 endInsertRows();
                             }});
}

// An empty listener keeps the editor model from calling back into this destroyed object through
// the captured this.
MacroRowsModel::~MacroRowsModel() { rows_.SetInsertListener({}); }

int MacroRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant MacroRowsModel::data(const QModelIndex& index, int role) const {
    // Bounds come from the editor model's rows, not shown_, so a row the view still counts after a
    // change elsewhere reads as empty.
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= rows_.Rows().size()) return {};
    const MacroRow& row = rows_.Rows()[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: {
            const MacroEventView view = DescribeMacroEvent(row.event);
            return view.nameKey.empty() ? QString() : text_(view.nameKey);
        }
        case Qt::EditRole: return QString::fromStdString(row.delayText);
        case kDirectionRole: {
            const MacroEventView view = DescribeMacroEvent(row.event);
            if (view.plainText) return QString::fromStdString(view.text);
            return view.down ? QStringLiteral("\u2193") : QStringLiteral("\u2191");
        }
        default: return {};
    }
}

Qt::ItemFlags MacroRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool MacroRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The length limit comes before toUInt so any text that reaches it is a small number:
    // "0123456" is refused at seven characters, "70000" passes the digit check and is refused
    // against kMaxMacroDelay, and "" is accepted so a field can be cleared while typing.
    if (role != Qt::EditRole || !index.isValid() || size_t(index.row()) >= rows_.Rows().size()) return false;
    const QString text = value.toString();
    if (text.size() > 6) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    if (!text.isEmpty() && text.toUInt() > kMaxMacroDelay) return false;
    std::string& delay = rows_.Rows()[size_t(index.row())].delayText;
    if (delay == text.toStdString()) return true;
    delay = text.toStdString();
    emit dataChanged(index, index, {Qt::EditRole});
    return true;
}

void MacroRowsModel::Load(const std::vector<Json::Value>& events) {
    beginResetModel();
    rows_.Load(events);
    shown_ = int(rows_.Rows().size());
    endResetModel();
}

void MacroRowsModel::Clear() {
    beginResetModel();
    rows_.Clear();
    shown_ = 0;
    endResetModel();
}

// `to` is the row's final place, while Qt wants the row it goes before: moving row 2 down gives to
// = 3 and destination 4, moving it up gives 1 and 1. When beginMoveRows refuses, move never runs.
bool MacroRowsModel::Move(int to, const std::function<bool()>& move) {
    const int from = rows_.Selected();
    // Qt names the destination as the row the moved one goes before.
    if (!beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to)) return false;
    // A view may move its current row while told; the row moved is the one
    // chosen before.
    rows_.Select(from);
    const bool moved = move();
    endMoveRows();
    // The moved row shows its event's own delay again.
    const QModelIndex at = index(rows_.Selected());
    emit dataChanged(at, at, {Qt::EditRole});
    return moved;
}

bool MacroRowsModel::MoveUp() {
    const int from = rows_.Selected();
    // Bounds use shown_, the rows the view knows; the first row cannot go up, and the down moves
    // below refuse the last row.
    if (from <= 0 || from >= shown_) return false;
    return Move(from - 1, [this] { return rows_.MoveUp(); });
}

bool MacroRowsModel::MoveDown() {
    const int from = rows_.Selected();
    if (from < 0 || from + 1 >= shown_) return false;
    return Move(from + 1, [this] { return rows_.MoveDown(); });
}

bool MacroRowsModel::MoveTop() {
    const int from = rows_.Selected();
    if (from <= 0 || from >= shown_) return false;
    return Move(0, [this] { return rows_.MoveTop(); });
}

bool MacroRowsModel::MoveBottom() {
    const int from = rows_.Selected();
    if (from < 0 || from + 1 >= shown_) return false;
    // The last place, shown_ - 1, becomes destination shown_ inside Move.
    return Move(shown_ - 1, [this] { return rows_.MoveBottom(); });
}

bool MacroRowsModel::DeleteEvent() {
    const int at = rows_.Selected();
    if (at < 0 || at >= shown_) return false;
    beginRemoveRows(QModelIndex(), at, at);
    // A view moves its current row off the one going away while told; the
    // row deleted is the one chosen before.
    rows_.Select(at);
    rows_.DeleteEvent();
    // shown_ drops before endRemoveRows so the count already matches when the view reacts.
    --shown_;
    endRemoveRows();
    return true;
}

void MacroRowsModel::DeleteAllEvents() {
    beginResetModel();
    rows_.DeleteAllEvents();
    shown_ = 0;
    endResetModel();
}

void MacroRowsModel::Apply(const RowChange& change) {
    if (!change.changed) return;
    const int count = int(rows_.Rows().size());
    if (count != shown_) {
        // The rows changed behind this model's back: the view starts afresh
        // rather than show rows that are no longer there.
        beginResetModel();
        shown_ = count;
        endResetModel();
        return;
    }
    // A row outside 0..shown_-1, such as a negative one, is skipped; each other is refreshed in
    // every role.
    for (int row : {change.delayUpdated, change.replaced})
        if (row >= 0 && row < shown_) emit dataChanged(index(row), index(row));
}

void MacroRowsModel::Retranslate() {
    // With no rows nothing is emitted, since index(-1) would be invalid.
    if (shown_ > 0) emit dataChanged(index(0), index(shown_ - 1), {Qt::DisplayRole, kDirectionRole});
}

}  // namespace nx::panels
