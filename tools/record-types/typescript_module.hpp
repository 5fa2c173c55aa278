#pragma once
// The page's types as one TypeScript module: a named type per record, enumeration and tagged
// value, each written from the shape its codec tells (records/value_shape.hpp), so the page reads
// exactly what the writer writes. Every key is always present; an optional value is `T | null`.

#include <string>
#include <string_view>
#include <vector>

#include "records/value_shape.hpp"

namespace hub::record_types {

class TypeScriptModule {
  public:
    // Adds the named type that `shape` tells, and every named type it uses.
    void add(records::ShapeOf shape);
    // The module's text: the types in the order they were first met.
    std::string text() const;
    // What could not be written (a name given to two shapes, an alternative that is no record).
    const std::string& fault() const { return fault_; }

    // A type expression for `shape`; named types it meets are added.
    std::string expression(records::ShapeOf shape);
    // Keeps the place of a named type when first met; false when it is already known.
    bool reserve(std::string_view name, records::ShapeOf shape);
    void define(std::string_view name, std::string definition);
    void fail(std::string fault);

  private:
    struct Named {
        std::string name;
        records::ShapeOf shape;
        std::string definition;
    };
    std::vector<Named> types_;
    std::string fault_;
};

}  // namespace hub::record_types
