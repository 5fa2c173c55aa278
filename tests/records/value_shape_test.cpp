// The shapes the codecs tell (what tools/record-types writes as the page's types) against what
// the writer writes: every written text is held key by key against its shape, and a checker that
// accepted anything is ruled out by texts that must not fit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_names.hpp"
#include "records/auth_records.hpp"
#include "records/data_rows.hpp"
#include "records/download_records.hpp"
#include "records/hub_update.hpp"
#include "records/json_value.hpp"
#include "records/preference_records.hpp"
#include "records/state_records.hpp"

namespace hub::records {
namespace {

// Holds one value against a shape; every mismatch is noted with the place it was met.
class ShapeCheck : public ShapeVisitor {
  public:
    // Visitor for one JSON value at one place. A shape function calls the callback for its kind;
    // nested values are checked by a new ShapeCheck with a longer place that shares the same fault
    // list.
    ShapeCheck(const JsonValue& value, std::string place, std::vector<std::string>& faults)
        : value_(value), place_(std::move(place)), faults_(faults) {}

    // as_string, as_bool and as_number give a non-null pointer only for a value of that kind, so
    // each leaf check is a single kind test.
    void string() override { expect(value_.as_string() != nullptr, "a string"); }
    void boolean() override { expect(value_.as_bool() != nullptr, "a boolean"); }
    void number() override { expect(value_.as_number() != nullptr, "a number"); }
    // Null always fits; any other value is checked against the inner shape at the same place, so
    // its faults carry the parent's place.
    void nullable(ShapeOf value) override {
        if (!value_.is_null()) value(*this);
    }
    // Each item is checked at the list's place plus its index, e.g. $.system_wide_copies[0].
    void list(ShapeOf item) override {
        const auto* items = value_.as_array();
        if (!expect(items != nullptr, "a list")) return;
        for (std::size_t i = 0; i < items->size(); ++i)
            check((*items)[i], place_ + "[" + std::to_string(i) + "]", item);
    }
    // Every member is checked against the one value shape at place.key, e.g.
    // $.latest_download_sizes.windows.
    void map(ShapeOf value) override {
        const auto* members = value_.as_object();
        if (!expect(members != nullptr, "an object")) return;
        for (const auto& [key, member] : *members) check(member, place_ + "." + key, value);
    }
    // Fits only a string equal to one of the names; for a value that is not a string, name is null
    // and known stays false.
    void enumeration(std::string_view, std::span<const std::string_view> names) override {
        const auto* name = value_.as_string();
        bool known = false;
        for (auto candidate : names) known = known || (name && *name == candidate);
        expect(known, "one of the enumeration's names");
    }
    // The object must hold exactly the record's field count, with the keys in field order position
    // by position. The first misplaced key ends the record with that single fault, so
    // {"full_name":null,"email":"a"} yields only "key email in its place".
    void record(std::string_view, std::span<const FieldShape> fields) override {
        const auto* members = value_.as_object();
        if (!expect(members != nullptr && members->size() == fields.size(),
                    "an object with exactly the record's keys"))
            return;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto& [key, member] = (*members)[i];
            if (!expect(key == fields[i].key,
                        "key " + std::string(fields[i].key) + " in its place"))
                return;
            check(member, place_ + "." + key, fields[i].shape);
        }
    }
    // Null fits. Otherwise the object's first member must be the tag key, and the tag's string
    // picks the alternative; the remaining members are checked against that alternative's shape at
    // the same place. For {"status":"current","product_slug":"v"} the rest, {"product_slug":"v"},
    // has too few keys. A tag that is not a string matches nothing.
    void tagged(std::string_view, std::string_view tag_key,
                std::span<const AlternativeShape> alternatives) override {
        if (value_.is_null()) return;
        const auto* members = value_.as_object();
        if (!expect(members != nullptr && !members->empty() && members->front().first == tag_key,
                    "null or an object led by its tag"))
            return;
        const auto* tag = members->front().second.as_string();
        for (const auto& alternative : alternatives) {
            if (!tag || *tag != alternative.tag) continue;
            // A copy of the members after the tag; it stays alive through check, which keeps only
            // a reference to it.
            JsonValue rest{JsonObject(members->begin() + 1, members->end())};
            check(rest, place_, alternative.shape);
            return;
        }
        expect(false, "a known tag");
    }

  private:
    // Notes "place: expected what" on a mismatch and returns the verdict, so callers can stop
    // descending into a value that already failed.
    bool expect(bool fits, const std::string& what) {
        if (!fits) faults_.push_back(place_ + ": expected " + what);
        return fits;
    }
    // The inner visitor exists only while the shape runs and keeps a reference to value, so value
    // must outlive this call.
    void check(const JsonValue& value, std::string place, ShapeOf shape) {
        ShapeCheck inner(value, std::move(place), faults_);
        shape(inner);
    }

    // A reference: the checked value must outlive the visitor.
    const JsonValue& value_;
    std::string place_;
    std::vector<std::string>& faults_;
};

// Parses the text and checks it from the root place "$". An unreadable text yields a single fault
// starting with "unreadable: ", so it can never pass as fitting.
std::vector<std::string> faults_of(std::string_view text, ShapeOf shape) {
    std::vector<std::string> faults;
    auto value = parse_value(text);
    if (!value) return {"unreadable: " + value.error().text()};
    ShapeCheck check(*value, "$", faults);
    shape(check);
    return faults;
}

struct Written : hub::testing::NamedCase {
    ShapeOf shape;
    std::string text;
};

// Pairs the type's codec shape with the text to_json writes for the value, so shape and writer are
// held against each other.
template <class T>
Written written(std::string_view name, const T& value) {
    return {{name}, &Codec<T>::shape, to_json(value)};
}

StagedDownload staged() {
    return {"velmar_factory", "1.2", "f.zip", std::string(64, 'a'), 42, "/d/f.zip", "T", "O"};
}

Installed installed(ItemKind kind) {
    return {"velmar", kind,  {{"Velmar", "id", "/p/Velmar.vst3", BundleFormat::Au}},
            {"/p/a"}, "1.0", "/p"};
}

class WrittenValues : public ::testing::TestWithParam<Written> {};

// Any fault at all fails the case, and the written text is printed with it.
TEST_P(WrittenValues, FitTheirShape) {
    EXPECT_EQ(faults_of(GetParam().text, GetParam().shape), std::vector<std::string>{})
        << GetParam().text;
}

// The cases cover optional fields both filled and empty, the three factory download forms, and
// both item kinds through installed().
INSTANTIATE_TEST_SUITE_P(
    PageRecords, WrittenValues,
    ::testing::Values(
        written("an account", Account{"u1", "a@b.c", true}),
        written("an account row without a name", AccountRow{"a@b.c", std::nullopt}),
        written("an account row with a name", AccountRow{"a@b.c", "Ada"}),
        written("a product with every field", Product{"velmar",
                                                      "Velmar",
                                                      "instrument",
                                                      "1.0",
                                                      std::nullopt,
                                                      "notes",
                                                      {{"windows", 10}, {"macos", 12}},
                                                      10}),
        written("a product with its optional fields empty", Product{"dune",
                                                                    "Dune",
                                                                    "expansion",
                                                                    std::nullopt,
                                                                    std::nullopt,
                                                                    std::nullopt,
                                                                    {},
                                                                    std::nullopt}),
        written("settings", SettingsView{Theme::Light, "/d", "/p", "/c", false}),
        written("a hub update", HubUpdate{true, "0.1.0", "0.2.0", std::nullopt}),
        written("an install state with plug-in and factory library",
                InstallState{"velmar",
                             installed(ItemKind::Plugin),
                             {"/usr/lib/vst3/V.vst3"},
                             installed(ItemKind::Content)}),
        written("an install state with nothing installed",
                InstallState{"velmar", std::nullopt, {}, std::nullopt}),
        written("a product update state",
                ProductUpdateState{"velmar", "1.0", std::nullopt, InstallStatus::UpdateAvailable}),
        written("a staged download", staged()), written("no factory download", FactoryDownload{}),
        written("a current factory library",
                FactoryDownload{FactoryCurrent{"velmar_factory", "1.2"}}),
        written("a staged factory library", FactoryDownload{FactoryStaged{staged()}}),
        written("download progress", DownloadProgress{"velmar", 1, 2, "plugin"}),
        written("a location", Location::Content)),
    hub::testing::case_name);

// A text that must not fit, and the one fault it must yield.
struct Misfit : hub::testing::NamedCase {
    ShapeOf shape;
    std::string text;
    std::string fault;
};

class Misfits : public ::testing::TestWithParam<Misfit> {};

// Exactly one fault is wanted, which shows both that the checker refuses the text and that a
// record stops at its first fault.
TEST_P(Misfits, AreNamed) {
    EXPECT_EQ(faults_of(GetParam().text, GetParam().shape),
              std::vector<std::string>{GetParam().fault});
}

// Each text reaches one branch. A missing key fails the count before keys are compared; swapped
// keys fail on the first key; the untagged-first object fails before any tag is read; a current
// download missing a key leaves its rest one member short.
INSTANTIATE_TEST_SUITE_P(
    Texts, Misfits,
    ::testing::Values(
        Misfit{{"an account row missing a key"},
               &Codec<AccountRow>::shape,
               R"({"email":"a"})",
               "$: expected an object with exactly the record's keys"},
        Misfit{{"an account row with its keys out of order"},
               &Codec<AccountRow>::shape,
               R"({"full_name":null,"email":"a"})",
               "$: expected key email in its place"},
        Misfit{{"an account row whose email is a number"},
               &Codec<AccountRow>::shape,
               R"({"email":7,"full_name":null})",
               "$.email: expected a string"},
        Misfit{{"settings with an unknown theme"},
               &Codec<SettingsView>::shape,
               R"({"theme":"blue","download_dir":"","plugin_dir":"","content_dir":"",)"
               R"("locations_are_default":true})",
               "$.theme: expected one of the enumeration's names"},
        Misfit{{"an install state with a number for a path"},
               &Codec<InstallState>::shape,
               R"({"product_slug":"v","installed":null,"system_wide_copies":[1],"factory":null})",
               "$.system_wide_copies[0]: expected a string"},
        Misfit{{"a product with a size as text"},
               &Codec<Product>::shape,
               R"({"product_slug":"v","product_name":"V","kind":"k","latest_version":null,)"
               R"("latest_released_at":null,"release_notes_md":null,)"
               R"("latest_download_sizes":{"windows":"10"},"download_size":null})",
               "$.latest_download_sizes.windows: expected a number"},
        Misfit{{"a factory download with an unknown tag"},
               &Codec<FactoryDownload>::shape,
               R"({"status":"later"})",
               "$: expected a known tag"},
        Misfit{{"a factory download not led by its tag"},
               &Codec<FactoryDownload>::shape,
               R"({"product_slug":"v","status":"current"})",
               "$: expected null or an object led by its tag"},
        Misfit{{"a current factory download missing a key"},
               &Codec<FactoryDownload>::shape,
               R"({"status":"current","product_slug":"v"})",
               "$: expected an object with exactly the record's keys"}),
    hub::testing::case_name);

}  // namespace
}  // namespace hub::records
