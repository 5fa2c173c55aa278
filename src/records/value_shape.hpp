#pragma once
// What a value looks like as the writer puts it out, told to a visitor: the records described to
// another language (tools/record-types writes the page's types from it). Each codec names its
// value's shape; a nested value is passed on as the function that tells its own.

#include <span>
#include <string_view>

#include "records/field_kind.hpp"

namespace hub::records {

class ShapeVisitor;
using ShapeOf = void (*)(ShapeVisitor&);

struct FieldShape {
    std::string_view key;
    FieldKind kind;
    ShapeOf shape;
};

// One alternative of a tagged value: an object whose tag key holds `tag`, then the fields of the
// alternative's record.
struct AlternativeShape {
    std::string_view tag;
    ShapeOf shape;
};

class ShapeVisitor {
  public:
    virtual ~ShapeVisitor() = default;
    virtual void string() = 0;
    virtual void boolean() = 0;
    virtual void number() = 0;
    // The value, or null.
    virtual void nullable(ShapeOf value) = 0;
    virtual void list(ShapeOf item) = 0;
    // An object whose keys are any strings.
    virtual void map(ShapeOf value) = 0;
    // One of `names`, written as a string.
    virtual void enumeration(std::string_view name, std::span<const std::string_view> names) = 0;
    // An object with exactly these keys, in this order.
    virtual void record(std::string_view name, std::span<const FieldShape> fields) = 0;
    // null, or one of the alternatives, told apart by the string under `tag_key`.
    virtual void tagged(std::string_view name, std::string_view tag_key,
                        std::span<const AlternativeShape> alternatives) = 0;
};

}  // namespace hub::records
