// Keeps the clicks a page tricks the user into from reaching an in-page panel of the extension. A
// page can lay a picture over the panel that lets clicks through, or slip the panel under the
// pointer just before a click. So a panel's buttons act only after the panel has been visible
// and unobstructed for 500 ms as the browser itself judges it (IntersectionObserver v2: nothing
// drawn over it, no transparency, no distortion), and every move or change of size starts the
// 500 ms again.
'use strict';
(() => {
  const talvane = (globalThis.talvane ??= {});
  const ARMING_MS = 500;

  const placeOf = (element) => {
    const box = element.getBoundingClientRect();
    return `${box.x},${box.y},${box.width},${box.height}`;
  };

  // Watches `panel` while it is shown; `onArmed(armed)` hears when its buttons start or stop
  // acting. armed() answers for a click at this moment; stop() ends the watch.
  function guardPanel(panel, onArmed) {
    let visibleSince = null; // when the panel last became visible where it is now
    let place = null;
    let shown = false;
    let armTimer = null;
    let frame = null;

    function show(armed) {
      if (armed !== shown) onArmed((shown = armed));
    }

    function restart(visible) {
      clearTimeout(armTimer);
      show(false);
      visibleSince = visible ? performance.now() : null;
      if (visible) armTimer = setTimeout(() => show(true), ARMING_MS);
    }

    // Moves and changes of size, checked every frame the page draws.
    function watchPlace() {
      const now = placeOf(panel);
      if (now !== place) {
        place = now;
        if (visibleSince !== null) restart(true);
      }
      frame = requestAnimationFrame(watchPlace);
    }

    const observer = new IntersectionObserver((entries) => {
      const visible = entries[entries.length - 1].isVisible;
      if (visible !== (visibleSince !== null)) restart(visible);
    }, { trackVisibility: true, delay: 100 });

    function armed() {
      if (placeOf(panel) !== place) return false; // moved since the last frame: watchPlace restarts
      return visibleSince !== null && performance.now() - visibleSince >= ARMING_MS;
    }

    function stop() {
      observer.disconnect();
      cancelAnimationFrame(frame);
      clearTimeout(armTimer);
    }

    observer.observe(panel);
    watchPlace();
    return { armed, stop };
  }

  talvane.guardPanel = guardPanel;
})();
