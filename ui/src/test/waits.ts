// How long the unit tests wait before giving up, shared by the test set-up and Vitest's own
// limits (vite.config.ts). Passing runs never reach these: each wait ends as soon as its
// condition holds. They hold on a machine many times slower than a developer's.

/** One find or waitFor of Testing Library. */
export const ASYNC_WAIT_MS = 30_000;

/** One test or hook: a few such waits in a row, with room left to report the one that gave up. */
export const TEST_LIMIT_MS = 4 * ASYNC_WAIT_MS;
