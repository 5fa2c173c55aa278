/*
 * Builds one TypeScript module by visiting record shapes. expression runs an Expression visitor
 * over a shape. Plain shapes become keywords, and nullable, list and map wrap a recursive
 * expression. Records, enumerations and tagged values yield their name after reserve claims a slot
 * in types_. Because the slot is claimed before the definition is written, a type that refers back
 * to itself stops at its name, and text() lists outer types before the inner ones they use. fail
 * keeps the first fault met.
 */
#include "typescript_module.hpp"

#include <optional>

namespace hub::record_types {

namespace {

using records::AlternativeShape;
using records::FieldShape;
using records::ShapeOf;

// Escapes only quotes and backslashes, so a"b becomes "a\"b" with the outer quotes.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Longer unions are written one member a line.
constexpr std::size_t LONGEST_LINE = 100;

std::string member(TypeScriptModule& module, const FieldShape& field) {
    return std::string(field.key) + ": " + module.expression(field.shape);
}

// `type A = "a" | "b";`, or one member a line when that is too long.
std::string union_type(std::string_view name, const std::vector<std::string>& members) {
    // Builds the one-line form and the one-member-a-line form together. With name Mode and members
    // "a" and "b", the line export type Mode = "a" | "b" is 28 characters, which is under the
    // limit, so it is kept.
    std::string line = "export type " + std::string(name) + " =";
    std::string lines = line;
    for (std::size_t i = 0; i < members.size(); ++i) {
        line += (i == 0 ? " " : " | ") + members[i];
        lines += "\n  | " + members[i];
    }
    return (line.size() < LONGEST_LINE ? line : lines) + ";\n";
}

// The fields of the record an alternative of a tagged value carries; nothing when it is none.
class RecordFields : public records::ShapeVisitor {
  public:
    // Stays empty unless record is called, which is how tagged tells a record alternative from any
    // other shape.
    std::optional<std::span<const FieldShape>> fields;

    void record(std::string_view, std::span<const FieldShape> f) override { fields = f; }
    void string() override {}
    void boolean() override {}
    void number() override {}
    void nullable(ShapeOf) override {}
    void list(ShapeOf) override {}
    void map(ShapeOf) override {}
    void enumeration(std::string_view, std::span<const std::string_view>) override {}
    void tagged(std::string_view, std::string_view, std::span<const AlternativeShape>) override {}
};

// Writes one type expression, adding the named types it meets to the module.
class Expression : public records::ShapeVisitor {
  public:
    // self_ is the shape being visited; reserve uses it to report one name met with a different
    // shape.
    Expression(TypeScriptModule& module, ShapeOf self) : module_(module), self_(self) {}
    std::string text;

    void string() override { text = "string"; }
    void boolean() override { text = "boolean"; }
    void number() override { text = "number"; }
    void nullable(ShapeOf value) override { text = module_.expression(value) + " | null"; }
    void list(ShapeOf item) override {
        const std::string inner = module_.expression(item);
        // Parenthesises an inner expression that holds a space, so string | null gives (string |
        // null)[] while number gives number[].
        text = inner.find(' ') == std::string::npos ? inner + "[]" : "(" + inner + ")[]";
    }
    void map(ShapeOf value) override { text = "Record<string, " + module_.expression(value) + ">"; }
    void enumeration(std::string_view name, std::span<const std::string_view> names) override {
        text = name;
        if (!module_.reserve(name, self_)) return;
        std::vector<std::string> members;
        for (const auto& variant : names) members.push_back(quoted(variant));
        module_.define(name, union_type(name, members));
    }
    void record(std::string_view name, std::span<const FieldShape> fields) override {
        text = name;
        if (!module_.reserve(name, self_)) return;
        std::string definition = "export interface " + std::string(name) + " {\n";
        for (const auto& field : fields) definition += "  " + member(module_, field) + ";\n";
        module_.define(name, definition + "}\n");
    }
    void tagged(std::string_view name, std::string_view tag_key,
                std::span<const AlternativeShape> alternatives) override {
        text = name;
        if (!module_.reserve(name, self_)) return;
        // The union starts with null. Each alternative adds an object with its tag first, e.g. {
        // kind: "a"; size: number }.
        std::vector<std::string> members{"null"};
        for (const auto& alternative : alternatives) {
            RecordFields record;
            alternative.shape(record);
            // Returns without define, so the reserved entry keeps an empty definition.
            if (!record.fields) {
                module_.fail("an alternative of " + std::string(name) + " is not a record");
                return;
            }
            std::string object = "{ " + std::string(tag_key) + ": " + quoted(alternative.tag);
            for (const auto& field : *record.fields) object += "; " + member(module_, field);
            members.push_back(object + " }");
        }
        module_.define(name, union_type(name, members));
    }

  private:
    TypeScriptModule& module_;
    ShapeOf self_;
};

}  // namespace

std::string TypeScriptModule::expression(ShapeOf shape) {
    Expression expression(*this, shape);
    shape(expression);
    return expression.text;
}

void TypeScriptModule::add(ShapeOf shape) { (void)expression(shape); }

// Searches by name. The same name with the same shape is a quiet repeat, and with a different
// shape it is a fault. Either way it returns false, so only the first meeting writes a definition.
bool TypeScriptModule::reserve(std::string_view name, ShapeOf shape) {
    for (const auto& type : types_) {
        if (type.name != name) continue;
        if (type.shape != shape) fail("two different types are named " + std::string(name));
        return false;
    }
    types_.push_back({std::string(name), shape, {}});
    return true;
}

void TypeScriptModule::define(std::string_view name, std::string definition) {
    for (auto& type : types_)
        if (type.name == name) type.definition = std::move(definition);
}

// Later faults are dropped so the first cause is reported.
void TypeScriptModule::fail(std::string fault) {
    if (fault_.empty()) fault_ = std::move(fault);
}

std::string TypeScriptModule::text() const {
    std::string out;
    // Each definition already ends in a newline, so the added one leaves a blank line between
    // types.
    for (const auto& type : types_) out += "\n" + type.definition;
    return out;
}

}  // namespace hub::record_types
