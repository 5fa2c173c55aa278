// The page's commands against the native command table. Every invoke call of the front end, read
// from its source (src/test/commandCalls.ts), goes through tools/hub-invoke, the dispatcher and
// command table of the application without a window:
// - with each value its declared argument types allow, no call is refused by the framework (no
//   "Command … not found", no missing or mistyped argument); the command itself may still fail,
//   as it does here without a service or a keyring;
// - with one argument replaced by a list, which no declared type allows, the call is refused for
//   exactly that argument, so the native side reads every argument under the page's name.
// Run by CTest as ui.contract (`HUB_INVOKE=build/dev/tools/hub-invoke/hub-invoke npm run contract`).

import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readCommandCalls, type CommandCall, type Json } from "./test/commandCalls";

const UI_DIR = fileURLToPath(new URL("..", import.meta.url));
const HUB_INVOKE = process.env.HUB_INVOKE;

interface Request {
  command: string;
  args: Record<string, Json>;
}

type Answer = { ok: Json } | { reject: Json };

function requestsWithDeclaredValues(call: CommandCall): Request[] {
  const first = Object.fromEntries(call.args.map((arg) => [arg.name, arg.samples[0]]));
  const requests: Request[] = [{ command: call.command, args: first }];
  for (const arg of call.args) {
    for (const sample of arg.samples.slice(1)) {
      requests.push({ command: call.command, args: { ...first, [arg.name]: sample } });
    }
  }
  return requests;
}

function requestWithListFor(call: CommandCall, name: string): Request {
  const args = Object.fromEntries(call.args.map((arg) => [arg.name, arg.samples[0]]));
  return { command: call.command, args: { ...args, [name]: [] } };
}

// A loopback port nothing listens on: the service is refused at once, never reached.
async function closedPort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as { port: number };
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// One hub-invoke run: the answer to each request, in order.
function runHubInvoke(requests: Request[], root: string, port: number): Answer[] {
  const under = (name: string) => path.join(root, name);
  const run = spawnSync(HUB_INVOKE!, [], {
    input: requests.map(({ command, args }) => JSON.stringify({ cmd: command, args }) + "\n").join(""),
    encoding: "utf8",
    timeout: 120_000,
    env: {
      ...process.env,
      HOME: under("home"),
      XDG_CONFIG_HOME: under("config"),
      XDG_DATA_HOME: under("data"),
      XDG_CACHE_HOME: under("cache"),
      XDG_RUNTIME_DIR: under("run"),
      // No session bus: the secret store fails at once instead of reaching the user's keyring.
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${under("no-bus")}`,
      HUB_DEV_SERVICE_PORT: String(port),
      APPDATA: under("roaming"),
      LOCALAPPDATA: under("local"),
    },
  });
  if (run.status !== 0) throw new Error(`hub-invoke exited with ${run.status} (${run.signal ?? ""}): ${run.stderr}`);
  const answers: Answer[] = [];
  for (const line of run.stdout.split("\n")) {
    if (!line.startsWith('{"id":')) continue;
    const { id, ...answer } = JSON.parse(line) as { id: number } & Answer;
    answers[id - 1] = answer;
  }
  return answers;
}

const calls = readCommandCalls(UI_DIR);

describe("the page's command calls", () => {
  it("are all read from the source", () => {
    expect(calls.faults).toEqual([]);
  });

  it("hold one invoke call in each api method", () => {
    const members = Object.entries(calls.apiMembers);
    expect(members.length).toBeGreaterThan(0);
    expect(members.filter(([, count]) => count !== 1)).toEqual([]);
  });
});

describe.each(calls.calls.map((call) => [`${call.command} (${call.where})`, call] as const))("%s", (_label, call) => {
  const accepted = requestsWithDeclaredValues(call);
  const probes = call.args.map((arg) => requestWithListFor(call, arg.name));
  let root: string;
  let answers: Answer[];

  beforeAll(async () => {
    if (!HUB_INVOKE) throw new Error("HUB_INVOKE must name the hub-invoke program");
    root = mkdtempSync(path.join(tmpdir(), "hub-contract-"));
    answers = runHubInvoke([...accepted, ...probes], root, await closedPort());
  });
  afterAll(() => {
    if (root) rmSync(root, { recursive: true, force: true });
  });

  it("is not refused by the framework with any declared value", () => {
    // A framework refusal is a plain text; a command's own failure is a {kind, message} object.
    const refused = accepted
      .map((request, i) => ({ args: request.args, answer: answers[i] }))
      .filter(({ answer }) => answer === undefined || ("reject" in answer && typeof answer.reject === "string"));
    expect(refused).toEqual([]);
  });

  it.each(call.args.map((arg, i) => [arg.name, arg.type, i] as const))(
    "reads argument %s (%s) under that name",
    (name, _type, i) => {
      const answer = answers[accepted.length + i];
      expect(answer).toEqual({
        reject: expect.stringMatching(new RegExp(`^invalid args \`${name}\` for command \`${call.command}\`: `)),
      });
    },
  );
});
