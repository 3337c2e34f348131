// Where Talvane listens: its fixed port on the loopback address, the only address the extension
// ever connects to (the manifest's connect-src names it too).
export const ENGINE_ADDRESS = '127.0.0.1:8765';
export const ENGINE_URL = `ws://${ENGINE_ADDRESS}`;
