/*
 * Turns the catalogue JSON file into tree nodes. LoadCatalogue clears the tree and the walk state,
 * parses the file with LoadJsonFile and hands the root to WalkCatalogue. Each top-level key
 * becomes a category node, and each key of a deeper object that does not have exactly 13 members
 * becomes a child of the current category. The scalars found below are counted by writeScalar into
 * the current entry's fields, in order. The shared CatalogueWalkState carries the current
 * category, entry and running count from call to call, so the walk must go depth-first in document
 * order.
 */
#include "core/catalogue/catalogue_loader.h"

#include "core/catalogue/catalogue_json.h"
#include "core/common/conversions.h"

#include <array>
#include <charconv>

namespace quenvo {

namespace {

using simdjson::dom::element_type;

// Where the nth scalar value of an application goes (1-based; the 13th is ImageIndex).
constexpr std::array<std::string TCatalogEntry::*, 12> kValueFields = {
    &TCatalogEntry::SearchName,    &TCatalogEntry::ExeName,     &TCatalogEntry::InstalledPath,
    &TCatalogEntry::LatestVersion, &TCatalogEntry::Description, &TCatalogEntry::DownloadSizeBytes,
    &TCatalogEntry::DownloadUrl,   &TCatalogEntry::Flag1,       &TCatalogEntry::Flag2,
    &TCatalogEntry::Flag3,         &TCatalogEntry::Flag4,       &TCatalogEntry::Flag5,
};

// An object with exactly this many members is read as one application's values, so its keys create
// no nodes; the count is the twelve fields above plus ImageIndex.
constexpr std::size_t kApplicationValueCount = 13;

void writeScalar(CatalogueWalkState& state, simdjson::dom::element value) {
    // The count carries across nodes, so every application must give exactly 13 scalars for the
    // later ones to stay aligned.
    ++state.ValueCounter;
    // The text is made before the entry check, so a null scalar raises NullValueError even where
    // nothing would be written.
    std::string text = ScalarText(value);
    if (state.CurrentEntry == nullptr) {
        return;
    }
    // Positions 1 to 12 go to the fields in kValueFields order; for example, the 7th scalar lands
    // at index 6, DownloadUrl.
    if (state.ValueCounter >= 1 && state.ValueCounter <= 12) {
        state.CurrentEntry->*kValueFields[static_cast<std::size_t>(state.ValueCounter - 1)] =
            std::move(text);
    } else if (state.ValueCounter == 13) {
        // The 13th scalar closes the application and the count restarts at 0, so the next
        // application's first value is position 1 again.
        state.CurrentEntry->ImageIndex = StrToInt(text);
        state.ValueCounter = 0;
    }
}

} // namespace

std::string ScalarText(simdjson::dom::element value) {
    switch (value.type()) {
    case element_type::STRING:
        return std::string(value.get_string().value_unsafe());
    case element_type::INT64:
        return std::to_string(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return std::to_string(value.get_uint64().value_unsafe());
    case element_type::DOUBLE: {
        // Without a format, to_chars writes the shortest text that reads back as the same double,
        // so 1.5 gives "1.5"; 32 characters hold any such text.
        std::array<char, 32> buffer{};
        const double number = value.get_double().value_unsafe();
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
        return std::string(buffer.data(), result.ptr);
    }
    case element_type::BOOL:
        return value.get_bool().value_unsafe() ? "True" : "False";
    case element_type::NULL_VALUE:
        // Propagates out through WalkCatalogue and LoadCatalogue; the Batch there still closes as
        // the stack unwinds.
        throw NullValueError();
    case element_type::ARRAY:
    case element_type::OBJECT:
        break;
    }
    // Arrays and objects get empty text; WalkCatalogue never passes them here.
    return {};
}

std::optional<JsonDocument> LoadJsonFile(const std::string& path) {
    simdjson::padded_string bytes;
    // A failed load and a zero-byte file both give nothing, before any parsing.
    if (simdjson::padded_string::load(path).get(bytes) != simdjson::SUCCESS || bytes.size() == 0) {
        return std::nullopt;
    }
    // The parser lives on the heap so its address stays fixed when the document is moved out,
    // since Root points into its memory.
    JsonDocument document{std::make_unique<simdjson::dom::parser>(), {}};
    if (document.Parser->parse(bytes).get(document.Root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    // The parser keeps its own copy of the bytes, so the document outlives `bytes`.
    return document;
}

void WalkCatalogue(CatalogTree& tree, CatalogueWalkState& state, simdjson::dom::element value,
                   bool topLevel) {
    switch (value.type()) {
    case element_type::OBJECT: {
        const simdjson::dom::object object = value.get_object().value_unsafe();
        const bool holdsOneApplication = object.size() == kApplicationValueCount;
        for (const auto member : object) {
            // Every member of the root is a category: a root node named after the key, with image
            // 0, that becomes the current category and entry.
            if (topLevel) {
                CatalogNode* category = tree.addChild(nullptr);
                state.CurrentCategoryNode = category;
                state.CurrentEntry = &category->Entry;
                category->Entry.Name = std::string(member.key);
                category->Entry.ImageIndex = 0;
            } else if (!holdsOneApplication) {
                CatalogNode* node = tree.addChild(state.CurrentCategoryNode);
                state.CurrentEntry = &node->Entry;
                node->Entry.Name = std::string(member.key);
            }
            // Recursion passes false, so only the root's own members make categories.
            WalkCatalogue(tree, state, member.value, false);
        }
        break;
    }
    case element_type::ARRAY: {
        const simdjson::dom::array array = value.get_array().value_unsafe();
        // Array elements create no nodes; their scalars continue the count for the current entry.
        for (const auto element : array) {
            WalkCatalogue(tree, state, element, false);
        }
        break;
    }
    default:
        writeScalar(state, value);
        break;
    }
}

void LoadCatalogue(CatalogTree& tree, CatalogueWalkState& state, const std::string& path) {
    {
        // The view follows the whole rebuild as one change, also when the walk raises.
        CatalogTree::Batch batch(tree);
        // The reset comes before the file is read, so a missing or bad file leaves an empty tree
        // rather than the previous one.
        tree.clear();
        state = CatalogueWalkState{};
        const std::optional<JsonDocument> document = LoadJsonFile(path);
        if (!document || document->Root.type() != element_type::OBJECT) {
            return;
        }
        WalkCatalogue(tree, state, document->Root, true);
    }
    // Outside the batch scope, so it runs after the batch has ended; an exception from the walk
    // skips it.
    tree.expandAll();
}

void HideFirstCategory(CatalogTree& tree) {
    tree.forEachNode([&tree](CatalogNode& node) {
        // Only the first root node matches; its children are not changed themselves.
        if (node.level() == 0 && node.index() == 0) {
            tree.setVisible(node, false);
        }
    });
    tree.refresh();
}

} // namespace quenvo
