// Talvane's in-page panels (choosing an account, confirming a captured login), in a closed shadow
// root: the page can neither read their text nor style them, and only real clicks count.
'use strict';
(() => {
  const talvane = (globalThis.talvane ??= {});

  const STYLE = `
    :host { all: initial; }
    .panel { position: fixed; top: 16px; right: 16px; z-index: 2147483647; width: 320px;
      box-sizing: border-box; padding: 14px 16px; border-radius: 10px; background: #1f2430;
      color: #e8eaf0; font: 14px/1.4 system-ui, sans-serif; box-shadow: 0 6px 24px rgba(0,0,0,.35); }
    h2 { margin: 0 0 10px; font-size: 15px; font-weight: 600; }
    p { margin: 0 0 12px; word-break: break-word; }
    ul { list-style: none; margin: 0 0 10px; padding: 0; }
    li + li { margin-top: 6px; }
    button { display: block; font: inherit; cursor: pointer; border-radius: 6px; border: 1px solid #3a4152;
      background: #2a3040; color: inherit; padding: 7px 10px; }
    .account { width: 100%; text-align: left; }
    .account small { display: block; color: #a8afc0; }
    .row { display: flex; gap: 8px; justify-content: flex-end; }
    .primary { background: #3b6fe0; border-color: #3b6fe0; color: #fff; }
  `;

  let current = null; // {host, finish}

  function element(tag, props = {}, children = []) {
    const node = document.createElement(tag);
    Object.assign(node, props);
    for (const child of children) node.append(child);
    return node;
  }

  // A button that answers only to the user's own clicks, never to a page's synthetic ones.
  function button(label, onClick, props = {}) {
    const node = element('button', { type: 'button', ...props }, [].concat(label));
    node.addEventListener('click', (event) => {
      if (event.isTrusted) onClick();
    });
    return node;
  }

  function close(answer) {
    if (!current) return;
    const { host, finish } = current;
    current = null;
    host.remove();
    finish(answer);
  }

  // Shows a panel built by `build(root, finish)` and resolves with what `finish` is given; an
  // earlier panel is closed with null.
  function show(label, build) {
    close(null);
    return new Promise((resolve) => {
      const host = document.createElement('div');
      // Inline and !important: a page rule cannot hide or move the panel's host.
      host.setAttribute('style', 'all: initial !important; position: fixed !important; top: 0 !important; ' +
        'left: 0 !important; width: 0 !important; height: 0 !important; display: block !important; ' +
        'z-index: 2147483647 !important; visibility: visible !important; opacity: 1 !important;');
      const root = host.attachShadow({ mode: 'closed' });
      root.append(element('style', { textContent: STYLE }));
      const panel = element('div', { className: 'panel' });
      panel.setAttribute('role', 'dialog');
      panel.setAttribute('aria-label', label);
      root.append(panel);
      current = { host, finish: resolve };
      build(panel, close);
      document.documentElement.append(host);
    });
  }

  // The account the user picks among `items` ({display, username, record_id}), or null.
  function chooseAccount(domain, items) {
    return show('Talvane: choose an account', (panel, finish) => {
      panel.append(element('h2', { textContent: `Log in to ${domain} as…` }));
      const list = element('ul');
      for (const item of items) {
        const label = [element('span', { textContent: item.display || domain }),
          element('small', { textContent: item.username || '(no username)' })];
        list.append(element('li', {}, [button(label, () => finish(item.record_id), {
          className: 'account', ariaLabel: `${item.display || domain}, ${item.username || 'no username'}`,
        })]));
      }
      panel.append(list, element('div', { className: 'row' }, [button('Cancel', () => finish(null))]));
    });
  }

  // True when the user saves the captured login, false when they dismiss it.
  function confirmSave(domain, username) {
    return show('Talvane: save this login?', (panel, finish) => {
      panel.append(
        element('h2', { textContent: 'Save this login in Talvane?' }),
        element('p', { textContent: `${username || '(no username)'} on ${domain}` }),
        element('div', { className: 'row' }, [
          button('Dismiss', () => finish(false)),
          button('Save', () => finish(true), { className: 'primary' }),
        ]),
      );
    }).then((answer) => answer === true);
  }

  talvane.overlay = { chooseAccount, confirmSave, close: () => close(null) };
})();
