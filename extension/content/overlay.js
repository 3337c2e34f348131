// Talvane's in-page panels (choosing an account, confirming a captured login or a changed
// password), in a closed shadow root: the page can neither read their text nor style them. Only
// real clicks count, and only while the panel guard says the user can see what they click.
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
    button[aria-disabled="true"] { opacity: 0.55; cursor: default; }
  `;

  let current = null; // {host, finish, guard}

  function element(tag, props = {}, children = []) {
    const node = document.createElement(tag);
    Object.assign(node, props);
    for (const child of children) node.append(child);
    return node;
  }

  // A button that answers only to the user's own clicks, never to a page's synthetic ones, and
  // only while its panel is armed.
  function button(label, onClick, props = {}) {
    const node = element('button', { type: 'button', ...props }, [].concat(label));
    node.setAttribute('aria-disabled', 'true');
    node.addEventListener('click', (event) => {
      if (event.isTrusted && current?.guard.armed()) onClick();
    });
    return node;
  }

  function close(answer) {
    if (!current) return;
    const { host, finish, guard } = current;
    current = null;
    guard.stop();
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
      build(panel, close);
      document.documentElement.append(host);
      const guard = talvane.guardPanel(panel, (armed) => {
        for (const node of panel.querySelectorAll('button')) node.setAttribute('aria-disabled', String(!armed));
      });
      current = { host, finish: resolve, guard };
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

  // A question about a captured login: true when the user presses `action`, false when they
  // dismiss it, null when another panel took its place before the user answered.
  function confirm(label, lines, action) {
    return show(label, (panel, finish) => {
      panel.append(...lines, element('div', { className: 'row' }, [
        button('Dismiss', () => finish(false)),
        button(action, () => finish(true), { className: 'primary' }),
      ]));
    });
  }

  const named = (username) => username || '(no username)';

  function confirmSave(domain, username) {
    return confirm('Talvane: save this login?', [
      element('h2', { textContent: 'Save this login in Talvane?' }),
      element('p', { textContent: `${named(username)} on ${domain}` }),
    ], 'Save');
  }

  // A captured password that differs from the one saved for the account.
  function confirmUpdate(site, username) {
    return confirm('Talvane: update the saved password?', [
      element('h2', { textContent: `Update saved password for ${named(username)} on ${site}?` }),
    ], 'Update');
  }

  talvane.overlay = { chooseAccount, confirmSave, confirmUpdate, close: () => close(null) };
})();
