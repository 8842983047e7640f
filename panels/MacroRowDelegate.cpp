/*
 * Paints and edits the rows of the macro action list. Each row shows a name, the text of
 * kDirectionRole, and a rounded delay box followed by "ms". The delay is edited in a QLineEdit
 * placed over that box. DelayRect is the single geometry used for painting, for the click test and
 * for the editor's place, so all three line up. A left click on the box queues an edit,
 * createEditor records the index, each keystroke commits to the model, and closeEditor ends in
 * delayEditFinished with the row.
 */
#include "panels/MacroRowDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "panels/MacroRowsModel.h"
#include "panels/PanelMetrics.h"

namespace nx::panels {
namespace {

const QString kMs = QStringLiteral("ms");
// The delay box: the page's field with the grey the rows always had.
const QColor kDelayFill(0x44, 0x44, 0x44);
const QColor kDelayBorder(0x2a, 0x30, 0x3a);
const QColor kDelayText(0xf4, 0xf6, 0xfa);
constexpr int kDelayRadius = 7;
constexpr int kDelayPadding = 9;  // border, padding and the field's own margin

}  // namespace

MacroRowDelegate::MacroRowDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {
    // Fires only for an edit this delegate opened. The persistent index follows row moves, so the
    // emitted row is the position when the field closes.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this] {
        if (!editing_.isValid()) return;
        const int row = editing_.row();
        editing_ = QPersistentModelIndex();
        emit delayEditFinished(row);
    });
}

QRect MacroRowDelegate::DelayRect(const QRect& row, const QFontMetrics& metrics) {
    // The box ends kSpacing before "ms", which itself ends kMargin before the row's right edge.
    // The +1 is needed because QRect::right() is inclusive. The box is centred vertically.
    const int right = row.right() - kMargin - metrics.horizontalAdvance(kMs) - kSpacing;
    return QRect(right - kDelayWidth + 1, row.top() + (row.height() - kDelayHeight) / 2, kDelayWidth, kDelayHeight);
}

QSize MacroRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The height is always kPanelRowHeight whatever the font; only the width depends on the "ms"
    // text.
    const int width = kMargin + kNameWidth + kSpacing + kDirectionWidth + kSpacing + kDelayWidth + kSpacing +
                      option.fontMetrics.horizontalAdvance(kMs) + kMargin;
    return QSize(width, kPanelRowHeight);
}

void MacroRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString name = opt.text;
    // The text is cleared so that the style draws only the background and selection, while the
    // name is drawn below with its own width.
    opt.text.clear();
    // Background, selection and the skin's line under the row.
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect row = option.rect;
    const QFontMetrics& metrics = opt.fontMetrics;
    const QRect delay = DelayRect(row, metrics);
    const int left = row.left() + kMargin;
    // The name takes what it needs beyond its width, as long as the
    // direction still fits before the delay.
    const int room = std::max(0, delay.left() - 2 * kSpacing - kDirectionWidth - left);
    const int nameWidth = std::min(std::max(kNameWidth, metrics.horizontalAdvance(name)), room);
    const QRect nameRect(left, row.top(), nameWidth, row.height());
    const QRect directionRect(left + nameWidth + kSpacing, row.top(), kDirectionWidth, row.height());
    const QRect msRect(delay.right() + 1 + kSpacing, row.top(), metrics.horizontalAdvance(kMs), row.height());

    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor text =
        opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);

    painter->save();
    painter->setFont(opt.font);
    painter->setPen(text);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(name, Qt::ElideRight, nameRect.width()));
    painter->drawText(directionRect, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(MacroRowsModel::kDirectionRole).toString(), Qt::ElideRight,
                                         directionRect.width()));
    painter->drawText(msRect, Qt::AlignLeft | Qt::AlignVCenter, kMs);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(kDelayBorder);
    painter->setBrush(kDelayFill);
    // The half-pixel inset keeps the one-pixel border inside the box and on pixel centres.
    painter->drawRoundedRect(QRectF(delay).adjusted(0.5, 0.5, -0.5, -0.5), kDelayRadius, kDelayRadius);
    QFont bold = opt.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(kDelayText);
    // Shows the EditRole value, the same text the editor starts from.
    painter->drawText(delay.adjusted(kDelayPadding, 0, -kDelayPadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::EditRole).toString());
    painter->restore();
}

bool MacroRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    // A click on the delay box edits it, as the field it shows was clicked;
    // the row is chosen as well.
    if (event->type() == QEvent::MouseButtonPress && view_) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            DelayRect(option.rect, option.fontMetrics).contains(mouse->position().toPoint())) {
            // Queued so that the base class handles the press first and selects the row. The
            // QPointer and the persistent index skip the edit if the view was destroyed or the row
            // removed meanwhile, and a disabled view is never edited.
            QMetaObject::invokeMethod(
                view_,
                [view = QPointer<QAbstractItemView>(view_), at = QPersistentModelIndex(index)] {
                    if (view && at.isValid() && view->isEnabled()) view->edit(at);
                },
                Qt::QueuedConnection);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* MacroRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("macro_delay"));
    // At most 6 characters, and the validator accepts 0–65535.
    edit->setMaxLength(6);
    edit->setValidator(new QIntValidator(0, 65535, edit));
    edit->setStyleSheet(QStringLiteral("background-color: #444444;"));
    // Each typed character reaches the row, so that a save before the field
    // closes keeps it.
    auto* self = const_cast<MacroRowDelegate*>(this);
    // textEdited fires only for user typing, not for setText, so loading the field does not
    // commit.
    connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
    editing_ = index;
    return edit;
}

void MacroRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // The field is left alone when it already holds the row's text, so a refresh after each
    // committed keystroke does not reset the cursor.
    if (edit && edit->text() != text) edit->setText(text);
}

void MacroRowDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // The raw text is passed on, and the model decides how to read it.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) model->setData(index, edit->text(), Qt::EditRole);
}

void MacroRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
    // The editor covers exactly the painted delay box.
    editor->setGeometry(DelayRect(option.rect, option.fontMetrics));
}

}  // namespace nx::panels
