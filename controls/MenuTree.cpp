#include "controls/MenuTree.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

TMenuTree::TMenuTree(QWidget *parent)
    : QTreeView(parent)
{
}

bool TMenuTree::OnItem(QPoint pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return false;
    const QRect cell = visualRect(index);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int text = fontMetrics().horizontalAdvance(index.data().toString());
    return pos.x() >= cell.left() && pos.x() < cell.left() + text + 2 * margin;
}

void TMenuTree::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        QTreeView::mousePressEvent(event);
        emit OnMouseDown(Qt::LeftButton, pos);
    } else if (event->button() == Qt::RightButton) {
        // The popup comes once the click is over, where the pointer then is.
        m_rightPress = pos;
        m_rightPending = true;
    } else {
        emit OnMouseDown(event->button(), pos);
    }
}

void TMenuTree::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (m_rightPending) {
            m_rightPending = false;
            emit OnMouseDown(Qt::RightButton, m_rightPress);
        }
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void TMenuTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
    emit OnDblClick(event->position().toPoint());
}

void TMenuTree::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

void TMenuTree::mouseMoveEvent(QMouseEvent *event)
{
    // A press selects its own row only: dragged across others, it selects none of them.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

QItemSelectionModel::SelectionFlags TMenuTree::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Ctrl+click or Ctrl+Space on the selected item leaves it so.
    const QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(index, event);
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void TMenuTree::keyPressEvent(QKeyEvent *event)
{
    // Enter runs the selected item, the menu key opens its popup under it; the arrows and
    // the rest are the tree's own.
    const QModelIndex current = currentIndex();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && current.isValid()) {
        emit OnRunKey();
        return;
    }
    const bool popupKey = event->key() == Qt::Key_Menu
                          || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (popupKey && current.isValid()) {
        const QRect r = visualRect(current);
        emit OnPopupKey(r.center(), viewport()->mapToGlobal(QPoint(r.left() + 4, r.bottom())));
        return;
    }
    QTreeView::keyPressEvent(event);
}
