#include "content/TreeNodes.h"

#include "content/SysUtils.h"

void TTreeNodes::Clear()
{
    m_order.clear();
    m_top.clear();
    // Children lists only point into m_owned, so releasing it is flat.
    m_owned.clear();
}

TTreeNode *TTreeNodes::Add(TTreeNode *sibling, const QByteArray &text)
{
    return insertLastChild(sibling ? sibling->m_parent : nullptr, text);
}

TTreeNode *TTreeNodes::AddChild(TTreeNode *parent, const QByteArray &text)
{
    return insertLastChild(parent, text);
}

TTreeNode *TTreeNodes::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("Invalid index");
    return m_order[size_t(index)];
}

TTreeNode *TTreeNodes::insertLastChild(TTreeNode *parent, const QByteArray &text)
{
    // The new node follows the last node of the parent's subtree in the pre-order.
    size_t at = m_order.size();
    if (parent) {
        TTreeNode *last = parent;
        while (!last->m_children.empty())
            last = last->m_children.back();
        at = size_t(last->m_index) + 1;
    }

    auto node = std::make_unique<TTreeNode>();
    TTreeNode *raw = node.get();
    raw->m_text = text;
    raw->m_parent = parent;
    raw->m_level = parent ? parent->m_level + 1 : 0;
    m_owned.push_back(std::move(node));
    auto &siblings = parent ? parent->m_children : m_top;
    raw->m_row = int(siblings.size());
    siblings.push_back(raw);

    m_order.insert(m_order.begin() + std::ptrdiff_t(at), raw);
    for (size_t i = at; i < m_order.size(); ++i)
        m_order[i]->m_index = int(i);
    return raw;
}
