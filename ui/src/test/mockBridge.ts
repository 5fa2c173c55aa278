// A stand-in for the injected native bridge, with the same shape and the same event delivery,
// for tests that run in jsdom. Handlers answer commands; a thrown value becomes the rejection.

import type { HubIpc } from "../bridge";

export type Handler = (args: Record<string, unknown>) => unknown;

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

export interface MockBridge {
  calls: Call[];
  handlers: Record<string, Handler>;
  callsOf(cmd: string): Record<string, unknown>[];
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
}

export function installBridge(handlers: Record<string, Handler> = {}): MockBridge {
  const calls: Call[] = [];
  const callbacks = new Map<number, (value: unknown) => void>();
  const listeners = new Map<number, { event: string; handler: number }>();
  let nextCallback = 1;
  let nextListener = 1;
  const frameworkHandlers: Record<string, Handler> = {
    "plugin:app|version": () => "0.1.11",
    "plugin:event|listen": (args) => {
      const id = nextListener++;
      listeners.set(id, { event: args.event as string, handler: args.handler as number });
      return id;
    },
    "plugin:event|unlisten": (args) => {
      listeners.delete(args.eventId as number);
      return null;
    },
  };
  const all: Record<string, Handler> = { ...frameworkHandlers, ...handlers };

  const ipc: HubIpc = {
    async invoke(cmd, args) {
      calls.push({ cmd, args });
      const handler = all[cmd];
      if (!handler) throw `Command ${cmd} not found`;
      return handler(args);
    },
    transformCallback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    runCallback(id, value) {
      callbacks.get(id)?.(value);
    },
  };
  window.__HUB_IPC__ = ipc;

  return {
    calls,
    handlers: all,
    callsOf: (cmd) => calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    emit(event, payload) {
      for (const [id, listener] of listeners) {
        if (listener.event === event) ipc.runCallback(listener.handler, { event, id, payload });
      }
    },
    listenerCount: (event) => [...listeners.values()].filter((listener) => listener.event === event).length,
  };
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
