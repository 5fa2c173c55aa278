#pragma once
// A value that is nothing (written as null) or one of several records, each written as one object
// with its tag first: {"status":"current", ...the record's fields}. Such values are only written.

#include <array>
#include <string_view>
#include <type_traits>
#include <variant>

#include "records/field_table.hpp"

namespace hub::records {

// Such a variant specialises this with its name, the tag's key and one tag per record, in the
// variant's order.
template <class V>
struct TaggedTraits;

template <IsRecord... Alternatives>
requires requires { TaggedTraits<std::variant<std::monostate, Alternatives...>>::tags; }
struct Codec<std::variant<std::monostate, Alternatives...>> {
    using Tagged = std::variant<std::monostate, Alternatives...>;
    using Traits = TaggedTraits<Tagged>;
    static_assert(Traits::tags.size() == sizeof...(Alternatives));

    static void write(JsonWriter& w, const Tagged& value) {
        if (value.index() == 0) {
            w.null();
            return;
        }
        w.begin_object();
        w.key(Traits::tag_key);
        w.string(Traits::tags[value.index() - 1]);
        std::visit(
            [&w]<class A>(const A& alternative) {
                if constexpr (!std::is_same_v<A, std::monostate>)
                    write_record_fields(w, alternative);
            },
            value);
        w.end_object();
    }
    static constexpr std::array<AlternativeShape, sizeof...(Alternatives)> alternative_shapes = [] {
        const std::array<ShapeOf, sizeof...(Alternatives)> shapes{&Codec<Alternatives>::shape...};
        std::array<AlternativeShape, sizeof...(Alternatives)> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = {Traits::tags[i], shapes[i]};
        return out;
    }();
    static void shape(ShapeVisitor& v) {
        v.tagged(Traits::name, Traits::tag_key, alternative_shapes);
    }
};

}  // namespace hub::records
