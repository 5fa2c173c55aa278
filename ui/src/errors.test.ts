import { describe, expect, it } from "vitest";
import { describeError, normalizeError } from "./errors";

const FALLBACK = { kind: "internal", message: "Something went wrong. Please try again." };

describe("normalizeError", () => {
  it.each([
    ["a framework refusal as text", "Command foo not found", { kind: "internal", message: "Command foo not found" }],
    ["an empty text", "", FALLBACK],
    ["null", null, FALLBACK],
    ["undefined", undefined, FALLBACK],
    ["a number", 42, FALLBACK],
    ["an exception object", new TypeError("boom"), FALLBACK],
    ["an object with kind only", { kind: "server" }, FALLBACK],
    ["an object with message only", { message: "half" }, FALLBACK],
  ])("turns %s into kind internal", (_label, value, expected) => {
    expect(normalizeError(value)).toEqual(expected);
  });

  it.each([
    ["a command error", { kind: "offline", message: "Could not reach ZORVA Works." }],
    ["odd values", { kind: 7, message: "" }],
    ["inherited properties", Object.create({ kind: "server", message: "inherited" })],
  ])("passes %s through as the same object", (_label, value) => {
    expect(normalizeError(value)).toBe(value);
  });
});

describe("describeError", () => {
  it.each([
    ["a command error", { kind: "offline", message: "Could not reach ZORVA Works." }, "offline: Could not reach ZORVA Works."],
    ["an exception", new TypeError("boom"), "TypeError: boom"],
    ["another object", { code: 7 }, '{"code":7}'],
    ["a framework refusal as text", "Command foo not found", "Command foo not found"],
    ["null", null, "null"],
  ])("writes %s", (_label, value, expected) => {
    expect(describeError(value)).toBe(expected);
  });
});
