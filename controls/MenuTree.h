#pragma once

#include <QPoint>
#include <QTreeView>

// The menu tree: a tree view that reports presses, double clicks and the keys that run or
// open an item as signals with their place, for the window's handlers.
//
// A right press is reported when the button is released; a press dragged across other rows
// selects none of them; once an item is selected one stays selected.
class TMenuTree final : public QTreeView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMenuTree)

public:
    explicit TMenuTree(QWidget *parent = nullptr);

    // True where a double click means the item: its caption (with its icon), not the indent,
    // the expand button or the empty space right of the caption.
    bool OnItem(QPoint pos) const;

signals:
    // A press at a place of the viewport (the right button's once it is released).
    void OnMouseDown(Qt::MouseButton button, QPoint pos);
    // The popup key on the current item: the item's place, and where the popup opens.
    void OnPopupKey(QPoint pos, QPoint popupAt);
    // A left double click at a place of the viewport.
    void OnDblClick(QPoint pos);
    // Enter on the current item.
    void OnRunKey();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    QPoint m_rightPress;
    bool m_rightPending = false;
};
