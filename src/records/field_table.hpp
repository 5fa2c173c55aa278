/*
 * Maps each C++ type to a Codec<T> specialisation, chosen by type, with static read, write and
 * shape functions: strings, booleans, three integer types, optionals, vectors, string-keyed maps,
 * enumerations with EnumTraits and records with RecordTraits. A record's table rows are FieldOps
 * built by field<>, and each row binds one member to its value type's codec through plain function
 * pointers. Reading goes depth first through these codecs on one JsonReader, and the first failure
 * returns at once through HUB_TRY. parse_whole and to_json are the entry points for a whole text.
 */
#pragma once
// The one mechanism behind every record reader and writer. Each record declares a table of its
// fields (key, kind, member); the generic object-form, array-form and writer loops below do the
// rest, and a value codec per field type reads and writes the value itself and tells its shape
// (records/value_shape.hpp).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/try.hpp"
#include "records/describe.hpp"
#include "records/field_kind.hpp"
#include "records/json_reader.hpp"
#include "records/json_writer.hpp"
#include "records/value_shape.hpp"

namespace hub::records {

// One row of a record's field table; read and write are plain function pointers so that the whole
// table can be a constexpr std::array.
template <class Record>
struct FieldOps {
    std::string_view key;
    FieldKind kind;
    ReadStatus (*read)(JsonReader&, Record&);
    void (*write)(JsonWriter&, const Record&);
    ShapeOf shape;
};

// Every record type specialises this with its name, its field table, and whether unknown keys
// are refused.
template <class Record>
struct RecordTraits;

// A type counts as a record exactly when RecordTraits<T>::fields exists, which is also what
// selects the Codec<R> specialisation below.
template <class T>
concept IsRecord = requires {
    RecordTraits<T>::fields;
};

// Every enumeration specialises this with its name and its variant names in declaration order;
// the variant's value is its index.
template <class E>
struct EnumTraits;

template <class T>
concept IsEnum = requires {
    EnumTraits<T>::names;
};

template <class T>
struct Codec;

// The value starts value-initialised, so T must be default-constructible, and any field the text
// leaves out keeps this starting value.
template <class T>
[[nodiscard]] ReadResult<T> read_value(JsonReader& r) {
    T value{};
    HUB_TRY(Codec<T>::read(r, value));
    return value;
}

// ---- scalar codecs -------------------------------------------------------------------------

template <>
struct Codec<std::string> {
    // The text is copied at once because the view from parse_str may point into the reader's
    // scratch buffer, which the next string read clears.
    [[nodiscard]] static ReadStatus read(JsonReader& r, std::string& out) {
        auto p = r.peek_ws();
        if (!p) return std::unexpected(r.peek_error(syntax::EOF_VALUE));
        if (*p != '"') return std::unexpected(r.peek_invalid_type("a string"));
        r.eat();
        out.assign(HUB_TRY(r.parse_str()));
        return {};
    }
    static void write(JsonWriter& w, const std::string& v) { w.string(v); }
    static void shape(ShapeVisitor& v) { v.string(); }
};

template <>
struct Codec<bool> {
    [[nodiscard]] static ReadStatus read(JsonReader& r, bool& out) {
        auto p = r.peek_ws();
        if (!p) return std::unexpected(r.peek_error(syntax::EOF_VALUE));
        if (*p != 't' && *p != 'f') return std::unexpected(r.peek_invalid_type("a boolean"));
        r.eat();
        // After eat, *p still holds the first letter, which picks the rest of the keyword to
        // match, so "tru" or "trux" fails with a syntax error.
        HUB_TRY(r.parse_ident(*p == 't' ? "rue" : "alse"));
        out = *p == 't';
        return {};
    }
    static void write(JsonWriter& w, bool v) { w.boolean(v); }
    static void shape(ShapeVisitor& v) { v.boolean(); }
};

// Integers: the number is read first, then held against the field's range.
[[nodiscard]] ReadResult<Number> read_number_for(JsonReader& r, std::string_view expected);
[[nodiscard]] ReadStatus number_to(JsonReader& r, const Number& n, std::uint64_t& out);
[[nodiscard]] ReadStatus number_to(JsonReader& r, const Number& n, std::uint32_t& out);
[[nodiscard]] ReadStatus number_to(JsonReader& r, const Number& n, std::int64_t& out);

template <class Int>
requires(std::is_same_v<Int, std::uint64_t> || std::is_same_v<Int, std::uint32_t> ||
         std::is_same_v<Int, std::int64_t>) struct Codec<Int> {
    // The type's name as it appears in error messages, for example for an out-of-range u32.
    static constexpr std::string_view expected = std::is_same_v<Int, std::uint64_t>   ? "u64"
                                                 : std::is_same_v<Int, std::uint32_t> ? "u32"
                                                                                      : "i64";
    [[nodiscard]] static ReadStatus read(JsonReader& r, Int& out) {
        return number_to(r, HUB_TRY(read_number_for(r, expected)), out);
    }
    static void write(JsonWriter& w, Int v) {
        if constexpr (std::is_signed_v<Int>)
            w.signed_number(v);
        else
            w.unsigned_number(v);
    }
    static void shape(ShapeVisitor& v) { v.number(); }
};

// ---- composite codecs ----------------------------------------------------------------------

template <class T>
struct Codec<std::optional<T>> {
    // A peeked 'n' means null and resets the optional; anything else, including the end of the
    // text, is read as T, whose own checks then report it.
    [[nodiscard]] static ReadStatus read(JsonReader& r, std::optional<T>& out) {
        if (r.peek_ws() == 'n') {
            r.eat();
            HUB_TRY(r.parse_ident("ull"));
            out.reset();
            return {};
        }
        // The optional is engaged before T is read, so if that read fails it stays engaged and
        // holds a partly read value.
        out.emplace();
        return Codec<T>::read(r, *out);
    }
    static void write(JsonWriter& w, const std::optional<T>& v) {
        if (v)
            Codec<T>::write(w, *v);
        else
            w.null();
    }
    static void shape(ShapeVisitor& v) { v.nullable(&Codec<T>::shape); }
};

// A list; `each` sees every element as it is read, which lets a reader convert as it goes.
template <class T, class Out, class Convert>
[[nodiscard]] ReadStatus read_list(JsonReader& r, std::vector<Out>& out, Convert convert) {
    auto p = r.peek_ws();
    if (!p) return std::unexpected(r.peek_error(syntax::EOF_VALUE));
    if (*p != '[') return std::unexpected(r.peek_invalid_type("a sequence"));
    // Each element is read as T and passed through convert before it is stored, so T and Out may
    // differ: parse_installed_records reads StoredInstalled and keeps Installed.
    ReadStatus read = r.read_elements([&]() -> ReadStatus {
        T item{};
        HUB_TRY(Codec<T>::read(r, item));
        out.push_back(convert(std::move(item)));
        return {};
    });
    // On any failure the whole vector is emptied, including anything it held before the call.
    if (!read) out.clear();
    return read;
}

template <class T>
struct Codec<std::vector<T>> {
    [[nodiscard]] static ReadStatus read(JsonReader& r, std::vector<T>& out) {
        // The identity conversion: each element is moved in exactly as it was read.
        return read_list<T>(r, out, [](T&& item) -> T&& { return std::move(item); });
    }
    static void write(JsonWriter& w, const std::vector<T>& v) {
        w.begin_array();
        for (const auto& item : v) Codec<T>::write(w, item);
        w.end_array();
    }
    static void shape(ShapeVisitor& v) { v.list(&Codec<T>::shape); }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    [[nodiscard]] static ReadStatus read(JsonReader& r, std::map<std::string, T>& out) {
        auto p = r.peek_ws();
        if (!p) return std::unexpected(r.peek_error(syntax::EOF_VALUE));
        if (*p != '{') return std::unexpected(r.peek_invalid_type("a map"));
        return r.read_members([&](std::string_view key) -> ReadStatus {
            // The key is copied before the value is read, since a string value may reuse the
            // scratch buffer that the key's view points into.
            std::string name(key);
            T value{};
            HUB_TRY(Codec<T>::read(r, value));
            // A repeated key overwrites the earlier one, so {"a":1,"a":2} gives a = 2.
            out.insert_or_assign(std::move(name), std::move(value));
            return {};
        });
    }
    static void write(JsonWriter& w, const std::map<std::string, T>& v) {
        w.begin_object();
        for (const auto& [key, value] : v) {
            w.key(key);
            Codec<T>::write(w, value);
        }
        w.end_object();
    }
    static void shape(ShapeVisitor& v) { v.map(&Codec<T>::shape); }
};

// ---- enumerations --------------------------------------------------------------------------

// Matches a variant name: its length picks the candidate, then the bytes must be equal.
template <IsEnum E>
std::optional<E> enum_variant(std::string_view name) {
    const auto& names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].size() == name.size() && names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

template <IsEnum E>
std::string_view enum_name(E value) {
    // Indexes by the enumerator's value, which relies on the names being in declaration order with
    // one entry per variant.
    return EnumTraits<E>::names[static_cast<std::size_t>(value)];
}

[[nodiscard]] ReadResult<std::size_t> read_variant_index(JsonReader& r,
                                                         std::span<const std::string_view> names);

template <IsEnum E>
struct Codec<E> {
    [[nodiscard]] static ReadStatus read(JsonReader& r, E& out) {
        // The index into the names table is cast straight to E; both accepted forms give the same
        // index.
        out = static_cast<E>(HUB_TRY(read_variant_index(r, EnumTraits<E>::names)));
        return {};
    }
    // Always writes the bare string form, never the one-key object form that reading also accepts.
    static void write(JsonWriter& w, E v) { w.string(enum_name(v)); }
    static void shape(ShapeVisitor& v) { v.enumeration(EnumTraits<E>::name, EnumTraits<E>::names); }
};

// ---- records -------------------------------------------------------------------------------

template <class M>
struct MemberTraits;
// Splits a pointer to member such as &Bundle::name into its class and its value type for field<>.
template <class C, class V>
struct MemberTraits<V C::*> {
    using Class = C;
    using Value = V;
};

// One row of a field table: `field<&Ticket::url>("url")`.
template <auto Member>
constexpr FieldOps<typename MemberTraits<decltype(Member)>::Class> field(
    std::string_view key, FieldKind kind = FieldKind::Required) {
    using Class = typename MemberTraits<decltype(Member)>::Class;
    using Value = typename MemberTraits<decltype(Member)>::Value;
    // Member is a template argument, so the lambdas capture nothing and convert to the plain
    // function pointers that FieldOps holds.
    return {key, kind,
            [](JsonReader& r, Class& c) -> ReadStatus { return Codec<Value>::read(r, c.*Member); },
            [](JsonWriter& w, const Class& c) { Codec<Value>::write(w, c.*Member); },
            &Codec<Value>::shape};
}

// A linear search by exact key; -1 means the key names no field.
template <IsRecord R>
int record_field_index(std::string_view key) {
    const auto& fields = RecordTraits<R>::fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].key.size() == key.size() && fields[i].key == key) return static_cast<int>(i);
    return -1;
}

// Collects the keys in table order for the unknown-field message.
template <IsRecord R>
std::array<std::string_view,
           std::tuple_size_v<std::remove_cvref_t<decltype(RecordTraits<R>::fields)>>>
record_keys() {
    std::array<std::string_view,
               std::tuple_size_v<std::remove_cvref_t<decltype(RecordTraits<R>::fields)>>>
        keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = RecordTraits<R>::fields[i].key;
    return keys;
}

template <IsRecord R>
[[nodiscard]] ReadStatus read_record_object(JsonReader& r, R& out) {
    const auto& fields = RecordTraits<R>::fields;
    // seen marks each field as it is read; it catches repeated keys and, after the loop, missing
    // Required fields, while Optional and Defaulted fields may stay unseen.
    std::array<bool, std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>> seen{};
    bool first = true;
    for (;;) {
        const std::optional<std::string_view> key = HUB_TRY(r.next_key(first));
        if (!key) break;
        const int index = record_field_index<R>(*key);
        if (index < 0) {
            // Only records with deny_unknown refuse a key they do not declare; the others skip
            // that key's colon and value.
            if constexpr (RecordTraits<R>::deny_unknown) {
                const auto keys = record_keys<R>();
                return std::unexpected(ReadError{unknown_field(*key, keys)});
            }
            HUB_TRY(r.parse_object_colon());
            HUB_TRY(r.ignore_value());
            continue;
        }
        const auto i = static_cast<std::size_t>(index);
        // The check comes before the value is read, so a repeated key fails without its second
        // value being read.
        if (seen[i]) return std::unexpected(ReadError{duplicate_field(fields[i].key)});
        HUB_TRY(r.parse_object_colon());
        HUB_TRY(fields[i].read(r, out));
        seen[i] = true;
    }
    // For example, a StoredInstalled object with no "version" fails here with
    // missing_field("version"), while one with no "kind" keeps ItemKind::Plugin.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i] && fields[i].kind == FieldKind::Required)
            return std::unexpected(ReadError{missing_field(fields[i].key)});
    return {};
}

template <IsRecord R>
[[nodiscard]] ReadStatus read_record_array(JsonReader& r, R& out) {
    const auto& fields = RecordTraits<R>::fields;
    bool first = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!HUB_TRY(r.next_element(first))) {
            // When the array ends early, Defaulted fields are skipped and the loop goes on, since
            // next_element keeps seeing the unread ']'. For example, ["slug"] read as
            // StoredInstalled skips kind through files, then fails at version with
            // invalid_length(6, "struct StoredInstalled with 8 elements").
            if (fields[i].kind == FieldKind::Defaulted) continue;
            const std::string expected = "struct " + std::string(RecordTraits<R>::name) + " with " +
                                         std::to_string(fields.size()) + " elements";
            return std::unexpected(ReadError{invalid_length(i, expected)});
        }
        HUB_TRY(fields[i].read(r, out));
    }
    return {};
}

// Every field's key and value, without the braces around them.
template <IsRecord R>
void write_record_fields(JsonWriter& w, const R& record) {
    // Writes every field in table order whatever its kind, so an empty optional is written as null
    // rather than left out.
    for (const auto& f : RecordTraits<R>::fields) {
        w.key(f.key);
        f.write(w, record);
    }
}

template <IsRecord R>
constexpr auto record_field_shapes() {
    const auto& fields = RecordTraits<R>::fields;
    std::array<FieldShape, std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>> shapes{};
    for (std::size_t i = 0; i < shapes.size(); ++i)
        shapes[i] = {fields[i].key, fields[i].kind, fields[i].shape};
    return shapes;
}

template <IsRecord R>
struct Codec<R> {
    [[nodiscard]] static ReadStatus read(JsonReader& r, R& out) {
        auto p = r.peek_ws();
        if (!p) return std::unexpected(r.peek_error(syntax::EOF_VALUE));
        if (*p != '{' && *p != '[') {
            return std::unexpected(
                r.peek_invalid_type("struct " + std::string(RecordTraits<R>::name)));
        }
        // '{' selects the keyed loop and '[' the positional one; read_framed is given the form
        // together with the matching loop.
        const bool object = *p == '{';
        return r.read_framed(object, [&] {
            return object ? read_record_object(r, out) : read_record_array(r, out);
        });
    }
    // Records are always written as objects, never in the array form that reading also accepts.
    static void write(JsonWriter& w, const R& record) {
        w.begin_object();
        write_record_fields(w, record);
        w.end_object();
    }
    // Built once at compile time from the field table.
    static constexpr auto field_shapes = record_field_shapes<R>();
    static void shape(ShapeVisitor& v) { v.record(RecordTraits<R>::name, field_shapes); }
};

// ---- whole texts ---------------------------------------------------------------------------

// Reads one whole text as T: the value, then nothing but white space.
template <class T>
[[nodiscard]] ReadResult<T> parse_whole(std::string_view text) {
    JsonReader r(text);
    T value = HUB_TRY(read_value<T>(r));
    // Anything other than white space after the value fails, so reading "true x" as a bool is
    // refused with a trailing-characters error.
    HUB_TRY(r.end());
    return value;
}

template <class T>
std::string to_json(const T& value, JsonWriter::Layout layout = JsonWriter::Layout::Compact) {
    std::string out;
    JsonWriter w(out, layout);
    Codec<T>::write(w, value);
    return out;
}

}  // namespace hub::records
