// The stand-in page's only script: tells the native side it is alive and shows the version.
const ipc = window.__HUB_IPC__;
document.documentElement.dataset.script = "ran";
if (ipc) {
  ipc.invoke("ui_log", { level: "boot", message: "placeholder page running" }).catch(() => {});
  ipc.invoke("plugin:app|version", {}).then(
    (version) => {
      document.getElementById("version").textContent = String(version);
    },
    () => {},
  );
}
