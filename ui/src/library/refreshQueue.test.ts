import { describe, expect, it } from "vitest";
import { createRefreshQueue } from "./refreshQueue";

// A task that records its start and waits until the test ends it.
function harness(limit: number) {
  const queue = createRefreshQueue(limit);
  const started: string[] = [];
  const finish = new Map<string, () => void>();
  const task = (key: string, label = key) => () =>
    new Promise<void>((resolve) => {
      started.push(label);
      finish.set(label, resolve);
    });
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  const end = async (label: string) => {
    finish.get(label)?.();
    await settle();
  };
  return { queue, started, task, settle, end };
}

describe("refresh queue", () => {
  it("runs at most `limit` tasks at once and starts the next as one ends", async () => {
    const { queue, started, task, settle, end } = harness(2);
    for (const key of ["a", "b", "c", "d"]) queue.request(key, task(key));
    expect(started).toEqual([]);
    await settle();
    expect(started).toEqual(["a", "b"]);
    await end("b");
    expect(started).toEqual(["a", "b", "c"]);
    await end("a");
    await end("c");
    expect(started).toEqual(["a", "b", "c", "d"]);
  });

  it("puts cards on screen first, then unmeasured ones, then the rest", async () => {
    const { queue, started, task, settle, end } = harness(1);
    queue.request("busy", task("busy"));
    await settle();
    queue.seen("hidden", false);
    queue.seen("shown", true);
    for (const key of ["hidden", "unknown", "shown"]) queue.request(key, task(key));
    await end("busy");
    await end("shown");
    await end("unknown");
    expect(started).toEqual(["busy", "shown", "unknown", "hidden"]);
  });

  it("runs a task asked for twice before it starts once, with the newer task, and drops a cancelled one", async () => {
    const { queue, started, task, settle, end } = harness(1);
    queue.request("busy", task("busy"));
    await settle();
    queue.request("a", task("a", "a-old"));
    queue.request("b", task("b"));
    queue.request("a", task("a", "a-new"));
    queue.cancel("b");
    await end("busy");
    await end("a-new");
    await settle();
    expect(started).toEqual(["busy", "a-new"]);
  });

  it("goes on after a task fails", async () => {
    const { queue, started, task, settle } = harness(1);
    queue.request("bad", () => Promise.reject(new Error("no")));
    queue.request("good", task("good"));
    await settle();
    await settle();
    expect(started).toEqual(["good"]);
  });
});
