// What a test program built for the web needs under node: the environment CTest gives it
// (emscripten otherwise starts it with an environment of its own), and the browser's list of
// the user's languages, which Qt reads at start and node 20 has not (none named: Qt's default).
Module.preRun = (Module.preRun || []).concat(() => Object.assign(ENV, process.env));
globalThis.navigator ??= { languages: [] };
// A crash shows its message and where it was, not the line of the program it was thrown in,
// which is all of the program's JavaScript.
process.on('uncaughtException', (error) => {
    console.error(error instanceof Error ? error.stack : error);
    process.exit(process.exitCode || 1);
});
