import { describe, expect, it } from "vitest";
import { FACTORY_NOT_RETURNED, runInstallJob, type InstallSteps } from "./runInstallJob";
import type { StagedDownload } from "../records.generated";
import type { JobProduct } from "./types";

const PLUGIN_SHA = "a".repeat(64);
const FACTORY_SHA = "b".repeat(64);

function staged(slug: string, sha256: string): StagedDownload {
  return {
    product_slug: slug,
    version: "1.0.0",
    file_name: `${slug}.zip`,
    sha256,
    byte_size: 10,
    path: `/downloads/${sha256}.zip`,
    team_id: "CN=ZORVA Works",
    origin: "CN=ZORVA Works (AB)",
  };
}

const velmar: JobProduct = { product_slug: "velmar", product_name: "Velmar", kind: "instrument" };
const dune: JobProduct = { product_slug: "dune_keys", product_name: "Dune Keys", kind: "expansion" };

type Failing = "downloadPlugin" | "downloadFactory" | "install:velmar_factory" | "install:velmar" | "install:dune_keys";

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

describe("runInstallJob", () => {
  it("downloads and installs a plain product without asking for a factory library", async () => {
    const { steps, log } = fakeSteps(null);
    await runInstallJob(dune, true, steps);
    expect(log).toEqual([
      "downloadPlugin dune_keys",
      "phase verifying plugin",
      "phase installing plugin",
      "install dune_keys expansion a",
      "installed",
    ]);
  });

  it("installs a newly staged factory library before the instrument", async () => {
    const { steps, log } = fakeSteps(STAGED_FACTORY);
    await runInstallJob(velmar, true, steps);
    expect(log).toEqual([
      "downloadPlugin velmar",
      "phase verifying plugin",
      "phase downloading factory_library",
      "downloadFactory velmar true",
      "phase verifying factory_library",
      "phase installing factory_library",
      "install velmar_factory sample_library b",
      "installed",
      "phase installing plugin",
      "install velmar instrument a",
      "installed",
    ]);
  });

  it("reuses a current factory library and installs only the instrument", async () => {
    const { steps, log } = fakeSteps(CURRENT_FACTORY);
    await runInstallJob(velmar, true, steps);
    expect(log).toEqual([
      "downloadPlugin velmar",
      "phase verifying plugin",
      "phase downloading factory_library",
      "downloadFactory velmar true",
      "phase installing plugin",
      "install velmar instrument a",
      "installed",
    ]);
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
    ["a plain product", dune, null, ["downloadPlugin dune_keys", "phase verifying plugin"]],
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

  it.each<[Failing, string[]]>([
    ["downloadPlugin", ["downloadPlugin velmar"]],
    [
      "downloadFactory",
      ["downloadPlugin velmar", "phase verifying plugin", "phase downloading factory_library", "downloadFactory velmar true"],
    ],
    [
      "install:velmar_factory",
      [
        "downloadPlugin velmar",
        "phase verifying plugin",
        "phase downloading factory_library",
        "downloadFactory velmar true",
        "phase verifying factory_library",
        "phase installing factory_library",
        "install velmar_factory sample_library b",
      ],
    ],
    [
      "install:velmar",
      [
        "downloadPlugin velmar",
        "phase verifying plugin",
        "phase downloading factory_library",
        "downloadFactory velmar true",
        "phase verifying factory_library",
        "phase installing factory_library",
        "install velmar_factory sample_library b",
        // The factory library stays installed and counted when the instrument fails.
        "installed",
        "phase installing plugin",
        "install velmar instrument a",
      ],
    ],
  ])("a failure at %s ends the sequence there with that error", async (failAt, expected) => {
    const { steps, log } = fakeSteps(STAGED_FACTORY, failAt);
    await expect(runInstallJob(velmar, true, steps)).rejects.toEqual({ kind: "server", message: `${failAt} refused` });
    expect(log).toEqual(expected);
  });

  it("a failing install of a plain product is not counted", async () => {
    const { steps, log } = fakeSteps(null, "install:dune_keys");
    await expect(runInstallJob(dune, true, steps)).rejects.toMatchObject({ message: "install:dune_keys refused" });
    expect(log).not.toContain("installed");
  });
});
