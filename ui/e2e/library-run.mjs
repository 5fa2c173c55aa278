// Runs only the library scenarios: node e2e/library-run.mjs (HUB_UI_DIST=<folder> reuses a build).
// The full e2e run (npm run e2e) picks them up as well.

import { launch, productionBuild, runCases } from "./library-harness.mjs";
import { startServer } from "./server.mjs";
import { scenarios } from "./library.e2e.mjs";

const failed = await runCases(
  scenarios.map((scenario) => [scenario.name, (env) => scenario.run({ page: env.page, server: { url: env.url } })]),
  async () => {
    const build = productionBuild();
    const server = await startServer(build.dir);
    const browser = await launch();
    const context = await browser.newContext({ viewport: { width: 1040, height: 720 } });
    const page = await context.newPage();
    return {
      page,
      url: server.url,
      async dispose() {
        await browser.close();
        await server.close();
        build.dispose();
      },
    };
  },
);
process.exitCode = failed === 0 ? 0 : 1;
