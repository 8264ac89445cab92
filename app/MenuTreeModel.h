#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <vector>

class TTreeNodes;
class TTreeNode;

// Shows the menu tree as the menu reader built it. Captions are decoded when first shown.
class TMenuTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMenuTreeModel)

public:
    explicit TMenuTreeModel(QObject *parent = nullptr);

    // Shows these nodes; they must stay unchanged while shown.
    void SetNodes(const TTreeNodes *nodes);
    TTreeNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TTreeNode *node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The one column's title: what a screen reader names the tree's column by (it is not shown).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const std::vector<TTreeNode *> &childrenOf(const TTreeNode *node) const;

    const TTreeNodes *m_nodes = nullptr;
    mutable std::vector<QString> m_captions;
    mutable std::vector<bool> m_decoded;
};
