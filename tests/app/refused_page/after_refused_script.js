// Allowed by the page's policy, and run after the refused inline script has had its turn (scripts
// run in document order): tells the test probe how far the page got, without reporting it alive.
window.__HUB_IPC__.invoke("probe_mark", { mark: "after the refused script" }).catch(() => {});
