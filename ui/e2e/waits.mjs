// How long a scenario waits before it gives up, in both engines: for an element, a page function,
// a browser to answer. A passing run never reaches it (every wait ends as soon as its condition
// holds); it holds on a machine many times slower than a developer's, where the suites share the
// processors with native builds and tests.
export const WAIT_MS = 60_000;
