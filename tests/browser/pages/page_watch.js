// The page's own view of its fields: what its scripts see through the events that typing fires,
// as a framework's handlers would.
window.seen = { input: {}, change: {} };
document.addEventListener('DOMContentLoaded', () => {
  for (const field of document.querySelectorAll('input')) {
    for (const kind of ['input', 'change']) {
      field.addEventListener(kind, (event) => {
        window.seen[kind][event.target.id] = event.target.value;
      });
    }
  }
});
