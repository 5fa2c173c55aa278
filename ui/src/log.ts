import { invoke } from "./bridge";

// Fire and forget: a failed log call is dropped without a trace, so logging can never loop.
export function uiLog(level: string, message: string): void {
  invoke("ui_log", { level, message }).catch(() => {});
}
