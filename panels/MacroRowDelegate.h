// Paints a row of the macro editor as the rows always looked (the key's or
// button's name, the arrow of a press or release or a move's text, the delay
// in its grey box, "ms") and edits the delay in place: a click on the box, a
// double click or F2 opens a field "macro_delay" (0..65535) over it.
// Every typed character reaches the row at once, as the earlier row fields
// did; delayEditFinished tells when the field closes (focus gone, Enter or
// Escape), which is when the editor saves.
#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace nx::panels {

class MacroRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Sizes of a row at 100 %.
    static constexpr int kMargin = 8;
    static constexpr int kSpacing = 6;
    static constexpr int kNameWidth = 180;
    static constexpr int kDirectionWidth = 60;
    static constexpr int kDelayWidth = 80;
    static constexpr int kDelayHeight = 25;

    explicit MacroRowDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Where a row of this rectangle shows its delay.
    static QRect DelayRect(const QRect& row, const QFontMetrics& metrics);

signals:
    void delayEditFinished(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QAbstractItemView* view_;
    mutable QPersistentModelIndex editing_;
};

}  // namespace nx::panels
