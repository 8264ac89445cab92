#include "content/TreeNodes.h"

#include "core/SysUtils.h"

void TTreeNodes::Clear()
{
    m_order.clear();
    m_top.clear();
    m_lastAtDepth.clear();
    m_spine.clear();
    m_numbered = true;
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
    if (index == Count() - 1)
        return m_spine.back();
    Renumber();
    return m_order[size_t(index)];
}

TTreeNode *TTreeNodes::LastAtDepth(int level) const
{
    return level >= 0 && size_t(level) < m_lastAtDepth.size() ? m_lastAtDepth[size_t(level)] : nullptr;
}

void TTreeNodes::Renumber() const
{
    if (m_numbered)
        return;
    m_order.clear();
    m_order.reserve(m_owned.size());
    // Pre-order without recursion: a stack of (list, next position).
    std::vector<std::pair<const std::vector<TTreeNode *> *, size_t>> stack{{&m_top, 0}};
    while (!stack.empty()) {
        auto &[list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        TTreeNode *node = (*list)[next++];
        node->m_index = int(m_order.size());
        m_order.push_back(node);
        if (!node->m_children.empty())
            stack.emplace_back(&node->m_children, 0);
    }
    m_numbered = true;
}

TTreeNode *TTreeNodes::insertLastChild(TTreeNode *parent, const QByteArray &text)
{
    auto node = std::make_unique<TTreeNode>();
    TTreeNode *raw = node.get();
    raw->m_text = text;
    raw->m_parent = parent;
    raw->m_level = parent ? parent->m_level + 1 : 0;
    m_owned.push_back(std::move(node));
    auto &siblings = parent ? parent->m_children : m_top;
    raw->m_row = int(siblings.size());
    siblings.push_back(raw);

    const size_t depth = size_t(raw->m_level);
    if (m_lastAtDepth.size() <= depth)
        m_lastAtDepth.resize(depth + 1, nullptr);
    m_lastAtDepth[depth] = raw;

    // The node comes last in the order when its parent's subtree ends the order, that is
    // when the parent lies on the chain of last nodes; otherwise it goes in before others.
    const bool last = !parent || (m_spine.size() > size_t(parent->m_level) && m_spine[size_t(parent->m_level)] == parent);
    if (last) {
        m_spine.resize(depth);
        m_spine.push_back(raw);
        if (m_numbered) {
            raw->m_index = int(m_order.size());
            m_order.push_back(raw);
        }
    } else {
        m_numbered = false;
    }
    return raw;
}
