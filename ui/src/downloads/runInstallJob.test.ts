import { describe, expect, it } from "vitest";
import { DUNE as dune, stagedDownload as staged, VELMAR as velmar } from "../test/downloads";
import { FACTORY_NOT_RETURNED, runInstallJob, type InstallSteps } from "./runInstallJob";

const PLUGIN_SHA = "a".repeat(64);
const FACTORY_SHA = "b".repeat(64);

type Failing = "downloadPlugin" | "downloadFactory" | "install:velmar_factory" | "install:velmar" | "install:dune";

// Fake steps that write every call into one log, so order across steps is checked too.
function fakeSteps(factoryAnswer: unknown, failAt?: Failing) {
  const log: string[] = [];
  const fail = (what: Failing) => {
    if (what === failAt) return Promise.reject({ kind: "server", message: `${what} refused` });
    return null;
  };
  const steps: InstallSteps = {
    downloadPlugin: async (slug) => {
      log.push(`downloadPlugin ${slug}`);
      await fail("downloadPlugin");
      return staged(slug, PLUGIN_SHA);
    },
    downloadFactory: async (slug, reuse) => {
      log.push(`downloadFactory ${slug} ${reuse}`);
      await fail("downloadFactory");
      return factoryAnswer;
    },
    install: async (slug, kind, sha256) => {
      log.push(`install ${slug} ${kind} ${sha256[0]}`);
      await fail(`install:${slug}` as Failing);
      return {};
    },
    phase: (stage, component) => log.push(`phase ${stage} ${component}`),
    installed: () => log.push("installed"),
  };
  return { steps, log };
}

const STAGED_FACTORY = { status: "staged", installer: staged("velmar_factory", FACTORY_SHA) };
const CURRENT_FACTORY = { status: "current", product_slug: "velmar_factory", version: "2.1.0" };

const PLAIN_PRODUCT = [
  "downloadPlugin dune",
  "phase verifying plugin",
  "phase installing plugin",
  "install dune expansion a",
  "installed",
];

// An instrument's own download, then the question for its factory library.
const VELMAR_DOWNLOADS = ["downloadPlugin velmar", "phase verifying plugin", "phase downloading factory_library", "downloadFactory velmar true"];

const VELMAR_WITH_STAGED_FACTORY = [
  ...VELMAR_DOWNLOADS,
  "phase verifying factory_library",
  "phase installing factory_library",
  "install velmar_factory sample_library b",
  "installed",
  "phase installing plugin",
  "install velmar instrument a",
  "installed",
];

// The log of a whole run up to and including `line`.
function upTo(log: string[], line: string): string[] {
  return log.slice(0, log.indexOf(line) + 1);
}

describe("runInstallJob", () => {
  it.each([
    ["a plain product, without asking for a factory library", dune, null, PLAIN_PRODUCT],
    ["an instrument with a newly staged factory library, installed first", velmar, STAGED_FACTORY, VELMAR_WITH_STAGED_FACTORY],
    [
      "an instrument whose factory library is current: only the instrument is installed",
      velmar,
      CURRENT_FACTORY,
      [...VELMAR_DOWNLOADS, "phase installing plugin", "install velmar instrument a", "installed"],
    ],
  ])("downloads and installs %s", async (_name, product, answer, expected) => {
    const { steps, log } = fakeSteps(answer);
    await runInstallJob(product, true, steps);
    expect(log).toEqual(expected);
  });

  it.each([
    ["null", null],
    ["current with an empty version", { ...CURRENT_FACTORY, version: "" }],
    ["current without a version", { status: "current", product_slug: "velmar_factory" }],
    ["current for another slug", { ...CURRENT_FACTORY, product_slug: "velmar" }],
    ["staged for another slug", { status: "staged", installer: staged("velmar", FACTORY_SHA) }],
    ["staged without an installer", { status: "staged", installer: null }],
    ["an unknown status", { status: "later" }],
    ["a plain text", "staged"],
  ])("fails on an unusable factory answer: %s", async (_name, answer) => {
    const { steps, log } = fakeSteps(answer);
    await expect(runInstallJob(velmar, true, steps)).rejects.toEqual({
      kind: "internal",
      message: FACTORY_NOT_RETURNED,
    });
    expect(log.filter((line) => line.startsWith("install"))).toEqual([]);
    expect(log.at(-1)).toBe("downloadFactory velmar true");
  });

  it("does not take a current answer as reusable when reuse was not asked for", async () => {
    const { steps } = fakeSteps(CURRENT_FACTORY);
    await expect(runInstallJob(velmar, false, steps)).rejects.toMatchObject({ message: FACTORY_NOT_RETURNED });
  });

  it.each([
    ["a plain product", dune, null, upTo(PLAIN_PRODUCT, "phase verifying plugin")],
    [
      "velmar",
      velmar,
      STAGED_FACTORY,
      [
        "downloadPlugin velmar",
        "phase verifying plugin",
        "phase downloading factory_library",
        "downloadFactory velmar false",
        "phase verifying factory_library",
      ],
    ],
  ])("stops after the verified downloads when the install flag is false: %s", async (_name, product, answer, expected) => {
    const { steps, log } = fakeSteps(answer);
    await runInstallJob(product, false, steps);
    expect(log).toEqual(expected);
  });

  it.each<[Failing, string]>([
    ["downloadPlugin", "downloadPlugin velmar"],
    ["downloadFactory", "downloadFactory velmar true"],
    ["install:velmar_factory", "install velmar_factory sample_library b"],
    // The factory library stays installed and counted when the instrument fails.
    ["install:velmar", "install velmar instrument a"],
  ])("a failure at %s ends the sequence there with that error", async (failAt, lastLine) => {
    const { steps, log } = fakeSteps(STAGED_FACTORY, failAt);
    await expect(runInstallJob(velmar, true, steps)).rejects.toEqual({ kind: "server", message: `${failAt} refused` });
    expect(log).toEqual(upTo(VELMAR_WITH_STAGED_FACTORY, lastLine));
  });

  it("a failing install of a plain product is not counted", async () => {
    const { steps, log } = fakeSteps(null, "install:dune");
    await expect(runInstallJob(dune, true, steps)).rejects.toMatchObject({ message: "install:dune refused" });
    expect(log).not.toContain("installed");
  });
});
