#include "core/inventory/substring_automaton.h"

#include "platform/formats/ascii_text.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace quenvo {

SubstringAutomaton::SubstringAutomaton(const std::vector<std::string_view>& texts) {
    buildTrie(texts);
    buildLinks();
}

void SubstringAutomaton::buildTrie(const std::vector<std::string_view>& texts) {
    std::vector<std::string> upper;
    upper.reserve(texts.size());
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        upper.push_back(formats::upperCaseAscii(texts[i]));
        if (!texts[i].empty()) {
            order.push_back(i);
        }
    }
    // In sorted order each text shares with the trie exactly its common prefix with the
    // text before it, so no look-up is needed while building, and every node's children
    // come in increasing byte order (std::string compares bytes as unsigned).
    std::sort(order.begin(), order.end(),
              [&upper](std::size_t a, std::size_t b) { return upper[a] < upper[b]; });
    textEnd_.assign(texts.size(), kNoNode);
    std::vector<NodeId> parent{kNoNode};
    std::vector<unsigned char> byte{0};
    std::vector<NodeId> path{kRoot};
    std::string_view previous;
    for (const std::size_t index : order) {
        const std::string_view text = upper[index];
        const std::size_t common = static_cast<std::size_t>(
            std::mismatch(previous.begin(), previous.end(), text.begin(), text.end()).first -
            previous.begin());
        path.resize(common + 1);
        for (std::size_t k = common; k < text.size(); ++k) {
            parent.push_back(path.back());
            byte.push_back(static_cast<unsigned char>(text[k]));
            path.push_back(static_cast<NodeId>(parent.size() - 1));
        }
        if (text != previous) {
            ++endCount_;
        }
        textEnd_[index] = path[text.size()];
        previous = text;
    }

    // The edges grouped by parent; filling in node order keeps each group's byte order.
    const std::size_t nodeCount = parent.size();
    edgeStart_.assign(nodeCount + 1, 0);
    for (std::size_t node = 1; node < nodeCount; ++node) {
        ++edgeStart_[parent[node] + 1];
    }
    std::partial_sum(edgeStart_.begin(), edgeStart_.end(), edgeStart_.begin());
    edgeByte_.resize(nodeCount - 1);
    edgeChild_.resize(nodeCount - 1);
    std::vector<NodeId> next(edgeStart_.begin(), edgeStart_.end() - 1);
    for (std::size_t node = 1; node < nodeCount; ++node) {
        const NodeId slot = next[parent[node]]++;
        edgeByte_[slot] = byte[node];
        edgeChild_[slot] = static_cast<NodeId>(node);
    }
    rootChild_.assign(256, kNoNode);
    for (NodeId edge = edgeStart_[kRoot]; edge < edgeStart_[kRoot + 1]; ++edge) {
        rootChild_[edgeByte_[edge]] = edgeChild_[edge];
    }
}

void SubstringAutomaton::buildLinks() {
    const std::size_t nodeCount = edgeStart_.size() - 1;
    std::vector<bool> endsText(nodeCount, false);
    for (const NodeId end : textEnd_) {
        if (end != kNoNode) {
            endsText[end] = true;
        }
    }
    failure_.assign(nodeCount, kRoot);
    nearestEnd_.assign(nodeCount, kNoNode);
    // Breadth first: a node's failure is shallower than the node, so it is complete first.
    std::vector<NodeId> queue{kRoot};
    queue.reserve(nodeCount);
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const NodeId node = queue[i];
        for (NodeId edge = edgeStart_[node]; edge < edgeStart_[node + 1]; ++edge) {
            const NodeId child = edgeChild_[edge];
            failure_[child] = node == kRoot ? kRoot : step(failure_[node], edgeByte_[edge]);
            nearestEnd_[child] = endsText[child] ? child : nearestEnd_[failure_[child]];
            queue.push_back(child);
        }
    }
}

SubstringAutomaton::NodeId SubstringAutomaton::child(NodeId node, unsigned char byte) const {
    const auto first = edgeByte_.begin() + edgeStart_[node];
    const auto last = edgeByte_.begin() + edgeStart_[node + 1];
    const auto found = std::lower_bound(first, last, byte);
    return found != last && *found == byte
               ? edgeChild_[static_cast<std::size_t>(found - edgeByte_.begin())]
               : kNoNode;
}

SubstringAutomaton::NodeId SubstringAutomaton::step(NodeId node, unsigned char byte) const {
    for (; node != kRoot; node = failure_[node]) {
        const NodeId next = child(node, byte);
        if (next != kNoNode) {
            return next;
        }
    }
    const NodeId next = rootChild_[byte];
    return next == kNoNode ? kRoot : next;
}

std::vector<std::size_t>
SubstringAutomaton::firstContaining(const std::vector<std::string_view>& names) const {
    std::vector<std::size_t> firstAtNode(failure_.size(), kNotFound);
    std::size_t unfound = endCount_;
    for (std::size_t i = 0; i < names.size() && unfound > 0; ++i) {
        NodeId node = kRoot;
        for (const char c : formats::upperCaseAscii(names[i])) {
            node = step(node, static_cast<unsigned char>(c));
            // Every text that ends here, longest first. A text found before ends the walk:
            // the shorter ones after it were found with it, in the same or an earlier name,
            // so each text is visited once and the pass stays linear.
            for (NodeId end = nearestEnd_[node]; end != kNoNode && firstAtNode[end] == kNotFound;
                 end = nearestEnd_[failure_[end]]) {
                firstAtNode[end] = i;
                --unfound;
            }
        }
    }
    std::vector<std::size_t> first(textEnd_.size(), kNotFound);
    for (std::size_t text = 0; text < textEnd_.size(); ++text) {
        if (textEnd_[text] != kNoNode) {
            first[text] = firstAtNode[textEnd_[text]];
        }
    }
    return first;
}

} // namespace quenvo
