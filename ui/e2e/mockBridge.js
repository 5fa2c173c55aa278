// The injected native bridge, mocked for a plain browser. Installed with page.addInitScript, so it
// exists before any page script runs, like the real one. It must stay self-contained: Playwright
// sends the function's source text into the page.
//
// window.__HUB_MOCK__ lets a scenario look at the calls, make a command fail and emit events.

export function installMockBridge(config) {
  const account = { id: "u-1", email: config.email, email_confirmed: true };
  const defaults = {
    download_dir: "/home/heron/.local/share/app.zorvaworks.hub/staging",
    plugin_dir: "/home/heron/.local/share/Programs/Common/VST3",
    content_dir: "/home/heron/.config/ZORVA Works/Content",
  };
  const settings = { theme: config.theme, download_dir: null, plugin_dir: null, content_dir: null };
  const picked = {
    download: "/mnt/audio/ZORVA Downloads",
    plugin: "/mnt/audio/VST3",
    content: "/mnt/audio/ZORVA Content",
  };
  const view = () => ({
    theme: settings.theme,
    download_dir: settings.download_dir ?? defaults.download_dir,
    plugin_dir: settings.plugin_dir ?? defaults.plugin_dir,
    content_dir: settings.content_dir ?? defaults.content_dir,
    locations_are_default: settings.download_dir === null && settings.plugin_dir === null && settings.content_dir === null,
  });

  const state = { signedIn: config.restored, calls: [], failures: { ...config.failures } };
  const callbacks = new Map();
  const listeners = new Map();
  let nextCallback = 1;
  let nextListener = 1;

  const handlers = {
    "plugin:app|version": () => "0.1.11",
    "plugin:event|listen": ({ event, handler }) => {
      const id = nextListener++;
      listeners.set(id, { event, handler });
      return id;
    },
    "plugin:event|unlisten": ({ eventId }) => {
      listeners.delete(eventId);
      return null;
    },
    ui_log: () => null,
    restore_session: () => (state.signedIn ? account : null),
    sign_in: ({ email, password }) => {
      if (email.trim() !== config.email || password !== config.password) {
        throw { kind: "credentials", message: "That email and password do not match an account." };
      }
      state.signedIn = true;
      return account;
    },
    sign_out: () => {
      state.signedIn = false;
      return null;
    },
    profile: () => ({ email: config.email, full_name: config.fullName }),
    get_settings: () => view(),
    set_theme: ({ theme }) => {
      settings.theme = theme;
      return view();
    },
    choose_location: ({ location }) => {
      settings[`${location}_dir`] = picked[location];
      return view();
    },
    restore_default_locations: () => {
      settings.download_dir = settings.plugin_dir = settings.content_dir = null;
      return view();
    },
    reveal_location: () => null,
    open_page: () => null,
    check_hub_update: () => ({ available: false, current_version: "0.1.11", new_version: null, notes: null }),
    install_hub_update: () => null,
    list_products: () => config.products,
    install_state: ({ productSlug }) => ({
      product_slug: productSlug,
      installed: null,
      system_wide_copies: [],
      factory: null,
    }),
    update_state: ({ productSlug, latestVersion }) => ({
      product_slug: productSlug,
      installed_version: null,
      latest_version: latestVersion,
      status: "not_installed",
    }),
  };

  const ipc = Object.freeze({
    invoke(cmd, args) {
      state.calls.push({ cmd, args });
      if (cmd in state.failures) return Promise.reject(state.failures[cmd]);
      const handler = handlers[cmd];
      if (!handler) return Promise.reject(`Command ${cmd} not found`);
      try {
        return Promise.resolve(handler(args));
      } catch (failure) {
        return Promise.reject(failure);
      }
    },
    transformCallback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    runCallback(id, value) {
      const fn = callbacks.get(id);
      if (fn) fn(value);
    },
  });
  Object.defineProperty(window, "__HUB_IPC__", { value: ipc, enumerable: false, configurable: false, writable: false });

  window.__HUB_MOCK__ = {
    state,
    callsOf: (cmd) => state.calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    fail: (cmd, error) => {
      state.failures[cmd] = error;
    },
    heal: (cmd) => {
      delete state.failures[cmd];
    },
    emit(event, payload) {
      for (const [id, listener] of listeners) {
        if (listener.event === event) ipc.runCallback(listener.handler, { event, id, payload });
      }
    },
  };
}

export const DEFAULT_MOCK = {
  email: "blue.heron@example.com",
  password: "correct horse battery",
  fullName: "Blue Heron",
  theme: "system",
  restored: false,
  // Command name to the error it rejects with, from the first call on.
  failures: {},
  products: [
    {
      product_slug: "velmar",
      product_name: "Velmar",
      kind: "instrument",
      latest_version: "1.4.0",
      latest_released_at: "2026-11-02T10:00:00Z",
      release_notes_md: "Two new engines.",
      latest_download_sizes: { windows: 48234496 },
      download_size: 48234496,
    },
    {
      product_slug: "tidewater",
      product_name: "Tidewater Expansion",
      kind: "expansion",
      latest_version: null,
      latest_released_at: null,
      release_notes_md: null,
      latest_download_sizes: {},
      download_size: null,
    },
  ],
};
