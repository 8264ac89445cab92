#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

class TTreeNodes;

// A node of the menu tree as the menu reader builds it: text, depth, children, and its place
// in the top-to-bottom order of all nodes.
class TTreeNode final
{
public:
    const QByteArray &Text() const { return m_text; }
    int Level() const { return m_level; }
    int AbsoluteIndex() const { return m_index; }
    // Place among its parent's children; nodes are only ever appended, so it never changes.
    int Row() const { return m_row; }
    TTreeNode *Parent() const { return m_parent; }
    const std::vector<TTreeNode *> &Children() const { return m_children; }
    // The slot a record points at.
    void **DataSlot() { return &m_data; }

private:
    friend class TTreeNodes;
    QByteArray m_text;
    TTreeNode *m_parent = nullptr;
    std::vector<TTreeNode *> m_children;
    void *m_data = nullptr;
    int m_level = 0;
    int m_index = 0;
    int m_row = 0;
};

// The node list of a tree, with absolute indexes in pre-order. Nodes are owned here, so no
// destruction recurses however deep the tree is.
//
// A new node is always the last node of its depth in top-to-bottom order, and the tree is
// built by asking for the last node only; so building keeps the last node of each depth and
// the chain of last nodes, and numbers the whole tree once, when an index is asked for after
// a node went in before others.
class TTreeNodes final
{
public:
    void Clear();
    // A new last child of the sibling's parent, or a new last top-level node.
    TTreeNode *Add(TTreeNode *sibling, const QByteArray &text);
    // A new last child of the parent (a top-level node when the parent is null).
    TTreeNode *AddChild(TTreeNode *parent, const QByteArray &text);
    // The node at an absolute index; EListError("Invalid index") when there is none.
    TTreeNode *Item(int index) const;
    int Count() const { return int(m_owned.size()); }
    const std::vector<TTreeNode *> &TopLevel() const { return m_top; }
    // The first top-level node, or null: the view's top row while the tree is filled.
    TTreeNode *TopItem() const { return m_top.empty() ? nullptr : m_top.front(); }
    // The last node of a depth in top-to-bottom order, or null.
    TTreeNode *LastAtDepth(int level) const;
    // Brings every node's AbsoluteIndex up to date.
    void Renumber() const;

private:
    TTreeNode *insertLastChild(TTreeNode *parent, const QByteArray &text);

    std::vector<std::unique_ptr<TTreeNode>> m_owned;
    std::vector<TTreeNode *> m_top;
    std::vector<TTreeNode *> m_lastAtDepth;
    // The last node and its ancestors, one per depth: where appending keeps the order.
    std::vector<TTreeNode *> m_spine;
    mutable std::vector<TTreeNode *> m_order;
    mutable bool m_numbered = true;
};
