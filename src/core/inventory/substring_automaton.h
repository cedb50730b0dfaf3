// Many texts looked for at once in a list of names (an Aho–Corasick automaton): one pass over
// the names finds, for every text, the first name that contains it, so the cost grows with
// the length of the texts plus the length of the names, not with their product. The letter
// case of ASCII letters is ignored; every other byte, UTF-8 included, compares as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quenvo {

class SubstringAutomaton {
  public:
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    // The texts may repeat; an empty text is never found. The automaton keeps no reference
    // to them.
    explicit SubstringAutomaton(const std::vector<std::string_view>& texts);

    // For each text, in the order given to the constructor: the index of the first of
    // `names` that contains it, or kNotFound.
    std::vector<std::size_t> firstContaining(const std::vector<std::string_view>& names) const;

  private:
    using NodeId = std::uint32_t;
    static constexpr NodeId kNoNode = static_cast<NodeId>(-1);
    static constexpr NodeId kRoot = 0;

    // The node reached from `node` by `byte`, following failure links: the longest text
    // prefix that ends the bytes read so far.
    NodeId step(NodeId node, unsigned char byte) const;
    NodeId child(NodeId node, unsigned char byte) const;

    void buildTrie(const std::vector<std::string_view>& texts);
    void buildLinks();

    // The trie's edges grouped by parent (node n's run from edgeStart_[n] to
    // edgeStart_[n + 1]), each group in increasing byte order.
    std::vector<NodeId> edgeStart_;
    std::vector<unsigned char> edgeByte_;
    std::vector<NodeId> edgeChild_;
    // The root's edges as a table, since every failure ends there.
    std::vector<NodeId> rootChild_;
    // Per node: the longest proper suffix that is also a text prefix.
    std::vector<NodeId> failure_;
    // Per node: the nearest node on its failure chain, itself included, where a text ends.
    std::vector<NodeId> nearestEnd_;
    // Per text: the node where it ends, kNoNode for an empty one.
    std::vector<NodeId> textEnd_;
    // How many nodes end a text: the distinct non-empty texts.
    std::size_t endCount_ = 0;
};

} // namespace quenvo
