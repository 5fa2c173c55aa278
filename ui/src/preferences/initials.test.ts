import { describe, expect, it } from "vitest";
import { initials } from "./initials";

describe("initials", () => {
  it.each([
    ["two words", { full_name: "Blue Heron", email: "x@y.z" }, "BH"],
    ["one word with blanks around it", { full_name: "  heron  ", email: "x@y.z" }, "H"],
    ["a hyphen splits too", { full_name: "Mid-Ocean Ridge", email: "x@y.z" }, "MO"],
    ["only the first two pieces count", { full_name: "ana bel cruz", email: "x@y.z" }, "AB"],
    ["blank name falls back to the e-mail", { full_name: "   ", email: "blue.heron@example.com" }, "BH"],
    ["no name falls back to the e-mail", { full_name: null, email: "blue.heron@example.com" }, "BH"],
    ["one-word local part takes the domain", { full_name: null, email: "heron@example.com" }, "HE"],
    ["underscores split the e-mail", { full_name: null, email: "_blue_heron@x" }, "BH"],
    ["no name and no e-mail", { full_name: null, email: "" }, "?"],
    ["only separators", { full_name: " - ", email: "@._" }, "?"],
  ])("%s", (_label, profile, expected) => {
    expect(initials(profile)).toBe(expected);
  });

  it("gives ? without a profile", () => {
    expect(initials(null)).toBe("?");
  });
});
