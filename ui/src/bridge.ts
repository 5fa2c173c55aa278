// The one road to the native side: the bridge object that the host injects into the page before
// any script of ours runs. Nothing else in the front end touches window.__HUB_IPC__.

export interface HubIpc {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (value: unknown) => void): number;
  runCallback(id: number, value: unknown): void;
}

declare global {
  interface Window {
    __HUB_IPC__?: HubIpc;
  }
}

interface EventMessage {
  event: string;
  id: number;
  payload: unknown;
}

function hubIpc(): HubIpc {
  const ipc = window.__HUB_IPC__;
  if (!ipc) throw new TypeError("the native bridge is not available in this page");
  return ipc;
}

// Resolves with the command's JSON result; rejects with exactly what the native side rejected
// with, or with a script exception when the page runs outside the application window.
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return hubIpc().invoke(cmd, args) as Promise<T>;
  } catch (exception) {
    return Promise.reject(exception);
  }
}

// Subscribes to a native event whose payload is a T. The returned function stops local delivery
// at once (an event already on its way is dropped) and then asks the native side to stop sending.
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  let active = true;
  const callbackId = hubIpc().transformCallback((message) => {
    if (active) handler((message as EventMessage).payload as T);
  });
  const eventId = await invoke<number>("plugin:event|listen", { event, handler: callbackId });
  return () => {
    active = false;
    void invoke("plugin:event|unlisten", { event, eventId });
  };
}

export function appVersion(): Promise<string> {
  return invoke<string>("plugin:app|version", {});
}
