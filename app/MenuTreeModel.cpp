/*
 * A Qt item model that presents the menu reader's TTreeNodes without copying them. Each index
 * carries its TTreeNode pointer. index and rowCount read a node's children, or the top level for
 * the root. parent rebuilds its index from the node's Parent and Row. Captions are decoded from
 * their stored text the first time data asks for them and are cached by absolute index. SetNodes
 * resets the model and empties the cache.
 */
#include "app/MenuTreeModel.h"

#include "content/TreeNodes.h"
#include "content/Ansi.h"

TMenuTreeModel::TMenuTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void TMenuTreeModel::SetNodes(const TTreeNodes *nodes)
{
    beginResetModel();
    m_nodes = nodes;
    const size_t n = nodes ? size_t(nodes->Count()) : 0;
    // Both caches are indexed by AbsoluteIndex, one slot for each node.
    m_captions.assign(n, QString());
    m_decoded.assign(n, false);
    endResetModel();
}

const std::vector<TTreeNode *> &TMenuTreeModel::childrenOf(const TTreeNode *node) const
{
    // A static empty list lets a reference be returned when no nodes are set.
    static const std::vector<TTreeNode *> none;
    if (node)
        return node->Children();
    return m_nodes ? m_nodes->TopLevel() : none;
}

TTreeNode *TMenuTreeModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TTreeNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TMenuTreeModel::IndexOf(const TTreeNode *node) const
{
    if (!node)
        return {};
    // Row must equal the node's position in its parent's children, or index and parent would
    // disagree.
    return createIndex(node->Row(), 0, const_cast<TTreeNode *>(node));
}

QModelIndex TMenuTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const auto &children = childrenOf(NodeOf(parent));
    if (column != 0 || row < 0 || size_t(row) >= children.size())
        return {};
    return createIndex(row, 0, children[size_t(row)]);
}

QModelIndex TMenuTreeModel::parent(const QModelIndex &child) const
{
    const TTreeNode *node = NodeOf(child);
    if (!node || !node->Parent())
        return {};
    const TTreeNode *parent = node->Parent();
    return createIndex(parent->Row(), 0, const_cast<TTreeNode *>(parent));
}

int TMenuTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as Qt's convention for tree models expects.
    if (parent.column() > 0)
        return 0;
    return int(childrenOf(NodeOf(parent)).size());
}

int TMenuTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TMenuTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Menu");
    return {};
}

QVariant TMenuTreeModel::data(const QModelIndex &index, int role) const
{
    const TTreeNode *node = NodeOf(index);
    if (!node || role != Qt::DisplayRole)
        return {};
    const size_t i = size_t(node->AbsoluteIndex());
    // A node whose absolute index lies past the cache is decoded on every call and never stored.
    if (i >= m_captions.size())
        return FromAnsiLine(node->Text());
    // The mutable caches let this const method fill them as it goes.
    if (!m_decoded[i]) {
        m_captions[i] = FromAnsiLine(node->Text());
        m_decoded[i] = true;
    }
    return m_captions[i];
}

Qt::ItemFlags TMenuTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
