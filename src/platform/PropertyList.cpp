/*
 * Reading starts in `load`, which measures a list against the program's limits before libplist
 * builds a node tree from it. `fromLibrary` then copies that tree into PropertyList values, while
 * `convertToXML` writes the tree out again without that step. Writing runs the other way:
 * `toLibrary` builds a tree, and `serialised` copies the library's buffer into a string. `Node`
 * and `Allocated` own what the library hands out, so early returns and exceptions free it.
 */
#include "platform/PropertyList.h"

#include <plist/plist.h>

#include <clocale>
#include <cstdlib>

#include "base/ByteReader.h"
#include "base/Collections.h"
#include "base/ConversionError.h"
#include "base/Limits.h"
#include "base/Numbers.h"
#include "base/ScopeGuard.h"
#include "base/Text.h"
#include "platform/FileSystem.h"
#include "platform/Xml.h"

namespace trell {
namespace {

using Node = std::unique_ptr<void, decltype(&plist_free)>;
template <class T>
using Allocated = std::unique_ptr<T, decltype([](void* memory) { std::free(memory); })>;

// What the library's tree and ours take of each value, with what the value holds besides.
constexpr int bytesPerValue = 200;

// The library follows a binary list to any depth, and copies a value for each reference to it. This walks the list
// first, and throws if it would be too much.
class BinaryBounds {
public:
    // `list_` must be declared before `trailer_`, which is cut from its last 32 bytes during
    // initialisation.
    explicit BinaryBounds(ByteView bytes)
        : list_(bytes, std::endian::big), trailer_(list_.slice(list_.size() - trailerSize, trailerSize)) {}

    void check() { visit(trailer_.at(rootObject), 0); }

private:
    static constexpr int64_t trailerSize = 32;
    static constexpr Field<uint8_t> offsetWidth{6};
    static constexpr Field<uint8_t> referenceWidth{7};
    static constexpr Field<int64_t> rootObject{16};
    static constexpr Field<int64_t> offsetTable{24};
    static constexpr int countFollows = 0xF;
    enum Type { data = 0x4, ascii = 0x5, utf16 = 0x6, array = 0xA, set = 0xC, dictionary = 0xD };

    // No count, offset or index in a list exceeds its size.
    int64_t bounded(int64_t number) const {
        // A 64-bit field with its top bit set reads as negative, so both ends need the test.
        if (number < 0 || number > list_.size()) throw ConversionError("bad property list");
        return number;
    }

    // Big-endian: the bytes 0x01 0x2C give 1 << 8 | 0x2C = 300. Checking after each byte keeps the
    // next shift from overflowing, however wide the number is.
    int64_t readNumber(ByteReader& reader, int width) const {
        int64_t number = 0;
        for (const uint8_t byte : reader.take(width)) number = bounded(number << 8 | byte);
        return number;
    }

    // Charges for an object, then for whatever it refers to. An object is charged again for each
    // reference to it, and a container that contains itself runs into the depth limit.
    void visit(int64_t object, int depth) {
        checkLimit(depth, Limits::nestingDepth, "levels in a property list");
        memory_.spend(bytesPerValue);
        // Each level reads with its own copy, because the recursive calls below would otherwise
        // move the position from which a container reads its next reference.
        ByteReader reader = list_;
        // With the offset table at 100 and offsets two bytes wide, the offset of object 3 is read
        // at 100 + 3 * 2 = 106.
        reader.seek(bounded(trailer_.at(offsetTable)) + bounded(object) * trailer_.at(offsetWidth));
        reader.seek(readNumber(reader, trailer_.at(offsetWidth)));

        const uint8_t marker = reader.read<uint8_t>();
        const int type = marker >> 4;
        const bool isContainer = type == array || type == set || type == dictionary;
        // Other types refer to no objects, and their low four bits are not a length; the fixed
        // charge covers them.
        if (!isContainer && type != data && type != ascii && type != utf16) return;
        int64_t count = marker & 0xF;
        // The next byte's low four bits give the width of the count as a power of two. For the
        // bytes 0x5F 0x10 0x14, the width is 1 << 0 = 1 and the text has 20 characters.
        if (count == countFollows) count = readNumber(reader, 1 << (reader.read<uint8_t>() & 0xF));
        memory_.spend(static_cast<double>(count));
        if (!isContainer) return;
        // A dictionary lists its key references first and then as many value references, so 0xD2
        // is followed by four.
        for (int64_t left = type == dictionary ? 2 * count : count; left > 0; --left) {
            visit(readNumber(reader, trailer_.at(referenceWidth)), depth + 1);
        }
    }

    ByteReader list_;
    ByteReader trailer_;
    Budget memory_{Limits::propertyListBytes, "bytes in a property list"};
};

// An XML list's elements are its values and its keys, each copied with its text: a long list of tiny values takes
// many times its length in memory. Parsing it bounds its depth too.
void checkXmlBounds(ByteView bytes) {
    const XmlDocument document = XmlDocument::parse(bytes);
    Budget memory(Limits::propertyListBytes, "bytes in a property list");
    // The length pays once for all the text; the walk adds a fixed charge for each element. An
    // empty element seven characters long thus costs 207 bytes in all.
    memory.spend(static_cast<double>(bytes.size()));
    document.root().walkBelow([&](XmlElement) {
        memory.spend(bytesPerValue);
        return true;
    });
}

// The library reads and writes reals by the thread's locale.
auto useCLocale() {
    // Made once and kept for later calls. `uselocale` affects the calling thread alone, and the
    // caller must hold the guard in a variable, or the old locale returns before the library runs.
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
    return ScopeGuard([previous = uselocale(plain)] { uselocale(previous); });
}

// A refused list and one that the library cannot read both end as an empty `Node`. Exceptions
// other than ConversionError pass through.
Node load(ByteView bytes) try {
    checkLimit(static_cast<double>(bytes.size()), Limits::propertyListBytes, "bytes in a property list");
    std::string_view text = asText(bytes);
    plist_t root = nullptr;
    if (text.starts_with("bplist00")) {
        BinaryBounds(bytes).check();
        plist_from_bin(text.data(), static_cast<uint32_t>(text.size()), &root);
    } else {
        checkXmlBounds(bytes);
        constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
        // Only the library's view loses the mark; `checkXmlBounds` has already read the bytes with
        // it.
        if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
        const auto locale = useCLocale();
        plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
    }
    return {root, plist_free};
} catch (const ConversionError&) {
    return {nullptr, plist_free};
}

// Turns a getter with an out-parameter into a return value. The getter fixes T, and the result is
// zero or null if it stores nothing.
template <class T>
T scalarOf(plist_t node, void (*get)(plist_t, T*)) {
    T value{};
    get(node, &value);
    return value;
}

// The view points into the node's own memory, so it must be used before the tree is freed. The
// explicit size keeps zero bytes within data.
std::string_view contentsOf(plist_t node, const char* (*get)(plist_t, uint64_t*)) {
    uint64_t size = 0;
    const char* start = get(node, &size);
    return start ? std::string_view(start, size) : "";
}

// Calls itself through the two functions below; the depth check in `load` bounds this recursion.
PropertyList fromLibrary(plist_t node);

PropertyList::Array elementsOf(plist_t node) {
    PropertyList::Array elements;
    // The iterator is the caller's to free, but the elements it yields still belong to the array.
    const Allocated<void> iterator(scalarOf(node, plist_array_new_iter));
    for (;;) {
        plist_t element = nullptr;
        plist_array_next_item(node, iterator.get(), &element);
        if (!element) return elements;
        elements.push_back(fromLibrary(element));
    }
}

PropertyList::Dictionary membersOf(plist_t node) {
    PropertyList::Dictionary members;
    const Allocated<void> iterator(scalarOf(node, plist_dict_new_iter));
    for (;;) {
        char* name = nullptr;
        plist_t member = nullptr;
        plist_dict_next_item(node, iterator.get(), &name, &member);
        // The library allocates a copy of the key for each step, while the member remains the
        // dictionary's own.
        const Allocated<char> key(name);
        if (!key || !member) return members;
        // Keys that become equal after repair share one entry, and the last one wins.
        members[repairUTF8(key.get())] = fromLibrary(member);
    }
}

PropertyList fromLibrary(plist_t node) {
    switch (plist_get_node_type(node)) {
        // The comparison makes a real bool; the library's byte would choose the integer
        // constructor.
        case PLIST_BOOLEAN: return scalarOf(node, plist_get_bool_val) != 0;
        // Stored as int64_t, so a value from 2^63 up turns negative; `toLibrary` casts it back to
        // the same bits.
        case PLIST_UINT: return scalarOf(node, plist_get_uint_val);
        case PLIST_REAL: return scalarOf(node, plist_get_real_val);
        case PLIST_STRING: return repairUTF8(contentsOf(node, plist_get_string_ptr));
        case PLIST_DATA: return toBytes(contentsOf(node, plist_get_data_ptr));
        case PLIST_ARRAY: return elementsOf(node);
        case PLIST_DICT: return membersOf(node);
        // A null still takes its place in an array, so later elements keep their indexes.
        default: return {};
    }
}

// Returns a new tree that the caller must free. Integers are tried before `number()`, which also
// answers for them and would write 3 as a real. A null at the top comes out as an empty
// dictionary.
plist_t toLibrary(const PropertyList& value) {
    if (const auto flag = value.boolean()) return plist_new_bool(*flag);
    if (const auto integer = value.integer()) return plist_new_uint(static_cast<uint64_t>(*integer));
    if (const auto real = value.number()) return plist_new_real(*real);
    if (const auto text = value.text()) return plist_new_string(repairUTF8(*text).c_str());
    // An empty buffer may have a null pointer, so the library gets an empty literal instead.
    if (const auto data = value.data()) return plist_new_data(data->empty() ? "" : asText(*data).data(), data->size());
    const plist_t node = value.isArray() ? plist_new_array() : plist_new_dict();
    for (const PropertyList& element : value.elements()) {
        // The container takes ownership of each child. Nulls are skipped, so 1, null, 3 is written
        // as two elements.
        if (!element.isNull()) plist_array_append_item(node, toLibrary(element));
    }
    for (const auto& [key, member] : value.members()) {
        if (!member.isNull()) plist_dict_set_item(node, repairUTF8(key).c_str(), toLibrary(member));
    }
    return node;
}

std::string serialised(const Node& root, void (*write)(plist_t, char**, uint32_t*)) {
    char* start = nullptr;
    uint32_t size = 0;
    const auto locale = useCLocale();
    write(root.get(), &start, &size);
    const Allocated<char> text(start);
    if (!text) throw ConversionError("cannot write a property list");
    // Built with the size, since the binary form contains zero bytes.
    return {text.get(), size};
}

}  // namespace

std::optional<PropertyList> PropertyList::parse(ByteView bytes) {
    const Node root = load(bytes);
    if (!root) return std::nullopt;
    return fromLibrary(root.get());
}

PropertyList PropertyList::ofFile(const Path& file) {
    const auto mapped = tryMapFile(file);
    // `parse` copies out of the library's tree, so the mapping can end with this call.
    return mapped ? parse(mapped->bytes()).value_or(PropertyList()) : PropertyList();
}

std::optional<std::string> PropertyList::convertToXML(ByteView bytes) {
    const Node root = load(bytes);
    if (!root) return std::nullopt;
    // Writes the library's own tree, because dates and archive references would be lost in a
    // PropertyList.
    return serialised(root, plist_to_xml);
}

Bytes PropertyList::serialiseBinary() const {
    return toBytes(serialised({toLibrary(*this), plist_free}, plist_to_bin));
}

const PropertyList::Array& PropertyList::elements() const {
    // Static, so that the returned reference outlives the call.
    static const Array none;
    return isArray() ? std::get<Array>(value_) : none;
}

const PropertyList::Dictionary& PropertyList::members() const {
    static const Dictionary none;
    return isDictionary() ? std::get<Dictionary>(value_) : none;
}

// A missing key gives a shared null, so lookups can be chained through absent members without a
// test at each level.
const PropertyList& PropertyList::operator[](std::string_view key) const {
    static const PropertyList null;
    const PropertyList* member = findValue(members(), key);
    return member ? *member : null;
}

void PropertyList::set(std::string key, PropertyList member) {
    if (!isDictionary()) value_ = Dictionary();
    std::get<Dictionary>(value_).insert_or_assign(std::move(key), std::move(member));
}

bool PropertyList::operator==(const PropertyList& other) const { return value_ == other.value_; }

}  // namespace trell
