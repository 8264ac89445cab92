// The menu file: version, number and title lines, items built into the tree, music lines.

#include "FuzzCheck.h"

#include "content/ContentFile.h"
#include "content/MenuFile.h"
#include "core/SysUtils.h"

#include <cstdint>

namespace {

// The tree agrees with itself: absolute indexes are places in the top-to-bottom order, each
// node is one level below its parent and listed among the parent's children at its row.
void checkTree(const TTreeNodes &nodes)
{
    int next = 0;
    const auto visit = [&](const auto &self, const std::vector<TTreeNode *> &children,
                           const TTreeNode *parent) -> void {
        for (size_t row = 0; row < children.size(); ++row) {
            const TTreeNode *node = children[row];
            FUZZ_CHECK(node->Parent() == parent);
            FUZZ_CHECK(node->Row() == int(row));
            FUZZ_CHECK(node->Level() == (parent ? parent->Level() + 1 : 0));
            FUZZ_CHECK(node->AbsoluteIndex() == next);
            FUZZ_CHECK(nodes.Item(next) == node);
            ++next;
            self(self, node->Children(), node);
        }
    };
    // Deep trees are checked without recursion beyond a modest depth.
    bool shallow = true;
    for (int i = 0; i < nodes.Count(); ++i)
        shallow = shallow && nodes.Item(i)->Level() < 200;
    if (shallow) {
        visit(visit, nodes.TopLevel(), nullptr);
        FUZZ_CHECK(next == nodes.Count());
    }
    for (int i = 0; i < nodes.Count(); ++i)
        FUZZ_CHECK(nodes.Item(i)->AbsoluteIndex() == i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TContentFile file = TContentFile::FromBytes(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TMenuContent content;
    bool failed = false;
    try {
        ParseMenu(file, content);
    } catch (const EConvertError &) {
        failed = true;
    } catch (const EListError &e) {
        FUZZ_CHECK(e.Message() == "Invalid index");
        failed = true;
    } catch (const EInOutError &e) {
        FUZZ_CHECK(e.ErrorCode() == kInvalidNumericInput);
        failed = true;
    }
    const size_t records = content.MenuRecs.size();
    const size_t nodes = size_t(content.Nodes.Count());
    // A failing item has its record but maybe no node; every other item has both.
    FUZZ_CHECK(failed ? records <= nodes + 1 : records == nodes);
    // Each record points at the node that had its index when it was made (later nodes may
    // since have been placed before it).
    for (size_t i = 0; i < records; ++i)
        FUZZ_CHECK(content.MenuRecs[i].Node || (failed && i + 1 == records));
    FUZZ_CHECK(content.HasTitle || (records == 0 && content.MusicPaths.empty()));
    checkTree(content.Nodes);
    return 0;
}
