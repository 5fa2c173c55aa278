// jsdom has no matchMedia: a controllable stand-in for the colour-scheme query.

type Listener = (event: MediaQueryListEvent) => void;

export interface MediaControl {
  setPrefersLight(light: boolean): void;
  listenerCount(): number;
}

export function installMatchMedia(prefersLight = false): MediaControl {
  let light = prefersLight;
  const listeners = new Set<Listener>();
  window.matchMedia = (query: string) =>
    ({
      media: query,
      get matches() {
        return query === "(prefers-color-scheme: light)" ? light : false;
      },
      onchange: null,
      addEventListener: (_type: string, listener: Listener) => listeners.add(listener),
      removeEventListener: (_type: string, listener: Listener) => listeners.delete(listener),
      addListener: (listener: Listener) => listeners.add(listener),
      removeListener: (listener: Listener) => listeners.delete(listener),
      dispatchEvent: () => true,
    }) as unknown as MediaQueryList;
  return {
    setPrefersLight(value) {
      light = value;
      for (const listener of [...listeners]) listener({ matches: value } as MediaQueryListEvent);
    },
    listenerCount: () => listeners.size,
  };
}
