/*
 * Paints the cells of record views with its own selection colours, a hand-drawn checkbox column, a
 * rule under each row and per-column button controls, and turns clicks on these into signals.
 * paint lets the styled base draw the cell, then layers the checkbox, the rule and the buttons on
 * top in that order. editorEvent handles the checkbox column itself and passes everything else to
 * editorControlEvent. editorControlEvent in turn falls back to baseEditorEvent when the column has
 * no control. m_mouse holds the hover row, mouse point, press state and in-control flag, which
 * both painting and event handling read; the view keeps it current through the setters.
 */
#include "qzvbasestyledelegate.h"

#include "cellgeometry.h"
#include "delegatesupport.h"
#include "ibasechunk.h"
#include "qdelegatecontrol.h"
#include "qzvstylebutton.h"
#include "recordroles.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

struct QZVBaseStyleDelegate::Private
{
    QColor selectedBackground{254, 202, 113};
    QColor selectedText{38, 38, 38};
    QColor bottomLine{28, 28, 28};
    bool drawBottomLine = true;
    // -1 means no column gets the checkbox treatment.
    int checkColumn = -1;
    // Gap in pixels between the checkbox and its text.
    int checkTextSpacing = 5;
};

QZVBaseStyleDelegate::QZVBaseStyleDelegate(QObject *parent)
    : QCellControlDelegate(parent),
      d(std::make_unique<Private>())
{
}

QZVBaseStyleDelegate::~QZVBaseStyleDelegate() = default;

void QZVBaseStyleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem look(option);
    // Dropping the focus state keeps the style from drawing its own focus rectangle on the cell.
    look.state &= ~QStyle::State_HasFocus;
    look.palette.setColor(QPalette::All, QPalette::Highlight, d->selectedBackground);
    look.palette.setColor(QPalette::All, QPalette::HighlightedText, d->selectedText);
    // A deleted row keeps its own text colour when selected.
    if (RecordRoles::isDeleted(index))
        look.palette.setColor(QPalette::All, QPalette::HighlightedText,
                              index.data(Qt::ForegroundRole).value<QBrush>().color());
    // The base draws the cell first; each later step paints over it, so the buttons end up on top.
    QStyledItemDelegate::paint(painter, look, index);
    DrawCheckbox(painter, look, index);
    drawBottomLine(painter, look, index);
    drawControl(painter, look, index);
}

void QZVBaseStyleDelegate::DrawCheckbox(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (!index.isValid() || index.column() != d->checkColumn)
        return;
    IBaseChunk *record = RecordRoles::record(index);
    if (!record)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const QRect cell = option.rect;
    // The whole cell is refilled, hiding whatever the base drew there, before the checkbox text is
    // drawn again.
    painter->fillRect(cell, selected ? d->selectedBackground
                                     : index.data(Qt::BackgroundRole).value<QBrush>().color());

    const QVariant fontValue = index.data(Qt::FontRole);
    const QFont font = fontValue.isValid() ? fontValue.value<QFont>() : option.font;
    const QVariant alignValue = index.data(Qt::TextAlignmentRole);
    // With no alignment in the model, the text is left-aligned and vertically centred.
    const int alignment = alignValue.isValid() ? alignValue.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    const QRect box = checkboxRect(cell);
    const QRect textRect =
        CellGeometry::checkTextRect(cell, box.left() - cell.left(), box.width(), d->checkTextSpacing);
    // Unselected rows and deleted rows use the model's foreground; only live selected rows switch
    // to the selection text colour.
    const bool ownColour = !selected || RecordRoles::isDeleted(index);
    painter->setPen(ownColour ? index.data(Qt::ForegroundRole).value<QBrush>().color() : d->selectedText);
    painter->setFont(font);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    // The text is elided to the space left after the box, so it never runs under the cell edge.
    const QString text = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), option.textElideMode,
                                                       textRect.width());
    painter->drawText(textRect, alignment, text);

    // The check image goes on last, over the refilled background.
    drawCheckImage(painter, cell, record);
}

void QZVBaseStyleDelegate::drawBottomLine(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &) const
{
    if (!d->drawBottomLine)
        return;
    // The pen is restored afterwards so the control drawing that follows starts with the caller's
    // pen.
    const QPen pen = painter->pen();
    painter->setPen(d->bottomLine);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->setPen(pen);
}

void QZVBaseStyleDelegate::drawControl(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QDelegateControl *control = controlForColumn(index.column());
    if (!control || control->customDraw())
        return;
    // Hover-only controls appear on the hovered row alone. That row comes from setHoverRow, and -1
    // hides them everywhere.
    if (control->hoverShow() && index.row() != m_mouse.hoverRow)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    // EditRole, read as a bool, decides whether the cell's buttons are drawn enabled.
    const bool columnEnabled = index.data(Qt::EditRole).toBool();
    // layout returns one rect per button, matched by position with widgetFromIndex.
    const QList<QRect> rects = control->layout(option.rect);
    for (int i = 0; i < rects.size(); ++i) {
        QZVStyleButton *button = control->widgetFromIndex(i);
        if (!button->isShow())
            continue;
        DelegateSupport::drawButton(painter, *button,
                                    DelegateSupport::buttonOption(*button, rects.at(i), columnEnabled, m_mouse.point),
                                    selected);
    }
}

bool QZVBaseStyleDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    bool inCheckbox = false;
    // Checkbox clicks are taken only when checkboxEnable() is on and the row has a record.
    if (index.isValid() && index.column() == d->checkColumn && checkboxEnable()) {
        if (IBaseChunk *record = RecordRoles::record(index)) {
            QPoint position;
            inCheckbox = DelegateSupport::mousePosition(event, &position)
                         && checkboxHitRect(option.rect).contains(position);
            if (event->type() == QEvent::MouseButtonPress && inCheckbox) {
                // The new state is 0 when the record reads 2, and 2 otherwise, so a value of 1
                // also goes to 2. The press is consumed here and does not reach the controls.
                emit emitCheckStateChange(index, record->GetCheck() == 2 ? 0 : 2);
                return true;
            }
            // Any release in the checkbox column of a record row is consumed, inside the box or
            // not.
            if (event->type() == QEvent::MouseButtonRelease)
                return true;
        }
    }
    m_mouse.inCtrlRect = inCheckbox;
    return editorControlEvent(event, model, option, index);
}

bool QZVBaseStyleDelegate::editorControlEvent(QEvent *event, QAbstractItemModel *model,
                                              const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QDelegateControl *control = controlForColumn(index.column());
    // Without a control, the cell can hold no button, so the in-control flag is cleared.
    if (!control) {
        m_mouse.inCtrlRect = false;
        return baseEditorEvent(event, model, option, index);
    }
    QPoint position;
    const bool isMouse = DelegateSupport::mousePosition(event, &position);
    // The last mouse position is kept for drawControl, which builds each button's look from it.
    if (isMouse)
        m_mouse.point = position;
    bool result = false;
    bool hit = false;
    const QList<QRect> rects = control->layout(option.rect);
    for (int i = 0; i < rects.size(); ++i) {
        QZVStyleButton *button = control->widgetFromIndex(i);
        // Buttons away from the pointer, and every button on a non-mouse event, fall back to state
        // 0.
        if (!isMouse || !rects.at(i).contains(position)) {
            m_mouse.state = 0;
            button->setBtnState(0);
            continue;
        }
        // A hidden button under the pointer neither counts as a hit nor claims the event.
        if (!button->isShow())
            continue;
        hit = true;
        result = true;
        m_mouse.state = 0;
        button->setBtnState(0);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Pressed buttons take state 2; hover and release take 1.
            m_mouse.state = 2;
            button->setBtnState(2);
            break;
        case QEvent::MouseButtonRelease:
            m_mouse.state = 1;
            button->setBtnState(1);
            // The button's own click runs only in an enabled cell, but the clickWidgt signal is
            // emitted on every release over a visible button.
            if (index.data(Qt::EditRole).toBool())
                button->clickWidgt(index);
            emit clickWidgt(index);
            break;
        case QEvent::MouseMove:
            m_mouse.state = 1;
            button->setBtnState(1);
            if (!button->toolTip().isEmpty())
                QToolTip::showText(static_cast<QMouseEvent *>(event)->globalPos(), button->toolTip());
            break;
        default:
            break;
        }
    }
    m_mouse.inCtrlRect = hit;
    // true only when a visible button was under the pointer, so those events stop here.
    return result;
}

// Qt's own handling would toggle a checkable cell through the model; a view never writes
// a record, so checkable cells get no fall-back.
bool QZVBaseStyleDelegate::baseEditorEvent(QEvent *event, QAbstractItemModel *model,
                                           const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.flags() & Qt::ItemIsUserCheckable)
        return false;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void QZVBaseStyleDelegate::setSelectedBackgroundColor(const QColor &color)
{
    d->selectedBackground = color;
}

QColor QZVBaseStyleDelegate::getSelectedBackgroundColor() const
{
    return d->selectedBackground;
}

void QZVBaseStyleDelegate::setSelectedTextColor(const QColor &color)
{
    d->selectedText = color;
}

QColor QZVBaseStyleDelegate::getSelectedTextColor() const
{
    return d->selectedText;
}

void QZVBaseStyleDelegate::setBottomLineColor(const QColor &color)
{
    d->bottomLine = color;
}

void QZVBaseStyleDelegate::setDrawBottomLine(bool draw)
{
    d->drawBottomLine = draw;
}

void QZVBaseStyleDelegate::setMouseInCtrlRect(bool inside)
{
    m_mouse.inCtrlRect = inside;
}

void QZVBaseStyleDelegate::setHoverRow(int row)
{
    m_mouse.hoverRow = row;
    // -1 marks that the mouse is over no row; the most recent application override cursor is also
    // undone then.
    if (row == -1)
        QGuiApplication::restoreOverrideCursor();
}

void QZVBaseStyleDelegate::setMouseState(int state)
{
    m_mouse.state = state;
}

void QZVBaseStyleDelegate::setMousePoint(const QPoint &point)
{
    m_mouse.point = point;
}

void QZVBaseStyleDelegate::setCheckInColumn(int column)
{
    d->checkColumn = column;
}

void QZVBaseStyleDelegate::setCheckTextSpacing(int spacing)
{
    d->checkTextSpacing = spacing;
}

