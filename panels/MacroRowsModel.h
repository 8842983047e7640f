// The macro editor's rows as a Qt list model: a view over the rows of a
// MacroEditorModel, which keeps them. Each editing operation runs here, so
// that the view hears of exactly what changed (a row inserted, moved,
// removed or re-texted) instead of rebuilding its list; a 4000-row macro is
// one reset and a recorded event one inserted row.
#pragma once

#include <QAbstractListModel>
#include <functional>
#include <string>
#include <vector>

#include "panels/MacroEditorModel.h"

namespace nx::panels {

class MacroRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Qt::DisplayRole is the key's or button's name, Qt::EditRole the delay
    // text; kDirectionRole the arrow of a press or release, or the text of a
    // row that shows one (a move's distance).
    enum Role { kDirectionRole = Qt::UserRole + 1 };
    // The texts of language keys (the editor's Text()).
    using TextOf = std::function<QString(const std::string& id)>;

    // Listens to the editor model's inserts until destroyed.
    MacroRowsModel(MacroEditorModel& rows, TextOf text, QObject* parent = nullptr);
    ~MacroRowsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The delay text of a row (Qt::EditRole): digits only, 65535 at most, or
    // empty while it is typed; anything else is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The editor model's operations, told to the view.
    void Load(const std::vector<Json::Value>& events);
    void Clear();
    bool MoveUp();
    bool MoveDown();
    bool MoveTop();
    bool MoveBottom();
    bool DeleteEvent();
    void DeleteAllEvents();
    // What an insert or a recorded event of the editor model changed
    // besides the inserted row (the editor model tells of that itself).
    void Apply(const RowChange& change);
    // Language change: every row's name again.
    void Retranslate();

private:
    bool Move(int to, const std::function<bool()>& move);

    MacroEditorModel& rows_;
    TextOf text_;
    // The rows the view was told of; it differs from the editor model's
    // only when someone changed those rows past this model.
    int shown_ = 0;
};

}  // namespace nx::panels
