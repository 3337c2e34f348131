// Which pages may receive a login. Talvane keys every account by its registrable domain, which
// the engine computes with the public suffix list; the extension never needs the list itself:
// a page can only belong to domain D when its host is D or ends with "." + D, and the engine's
// own reduction of the page's address (in its replies) confirms the rest.

const IPV4 = /^\d{1,3}(\.\d{1,3}){3}$/;
// Top-level names that no public site can have: they only ever name machines on one's own
// network, the way the engine treats names the public suffix list does not know.
const PRIVATE_TOP_LEVEL = new Set(['local', 'localhost', 'lan', 'home', 'internal', 'intranet', 'corp',
  'private', 'localdomain', 'test']);

// A URL's origin ("null" for opaque ones), or null when it is not a URL.
export function originOf(url) {
  try {
    return new URL(url).origin;
  } catch {
    return null;
  }
}

// A URL's host as the engine writes it: lower case, IPv6 literals without brackets.
export function hostOf(url) {
  try {
    return new URL(url).hostname.toLowerCase().replace(/^\[(.*)\]$/, '$1');
  } catch {
    return '';
  }
}

export function isIpLiteral(host) {
  return IPV4.test(host) || host.includes(':');
}

function ipv4IsPrivate(host) {
  const [a, b] = host.split('.').map(Number);
  return a === 127 || a === 10 || (a === 172 && b >= 16 && b <= 31) || (a === 192 && b === 168) ||
    (a === 169 && b === 254);
}

function ipv6IsPrivate(host) {
  const h = host.toLowerCase();
  return h === '::1' || /^f[cd][0-9a-f]{2}:/.test(h) || /^fe[89ab][0-9a-f]:/.test(h);
}

// Loopback and intranet hosts: the only ones a login may be filled into over plain http,
// because there is no public network between the browser and them to read it.
export function isLocalHost(host) {
  if (!host) return false;
  if (IPV4.test(host)) return ipv4IsPrivate(host);
  if (host.includes(':')) return ipv6IsPrivate(host);
  if (!host.includes('.')) return true; // a single-label intranet name, "localhost" among them
  if (host.endsWith('.home.arpa')) return true;
  return PRIVATE_TOP_LEVEL.has(host.slice(host.lastIndexOf('.') + 1));
}

// Whether a page on `host` can belong to the site `domain` at all.
export function hostBelongsToDomain(host, domain) {
  if (!host || !domain) return false;
  if (host === domain) return true;
  return !isIpLiteral(host) && !isIpLiteral(domain) && host.endsWith('.' + domain);
}

// Whether a login for the site `domain` (the engine's registrable domain) may be filled into
// the page at `url`: https on the site or one of its hosts; plain http only on a loopback or
// intranet host that is its own site.
export function mayFill(url, domain) {
  let parsed;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  const host = hostOf(url);
  if (parsed.protocol === 'https:') return hostBelongsToDomain(host, domain);
  if (parsed.protocol === 'http:') return isLocalHost(host) && host === domain;
  return false;
}

// Whether the page at `url` may take part in logins at all, before its site is known: receive
// one (the popup's and the fill's first test) or give one (a capture's).
export function mayCarryLogins(url) {
  try {
    const { protocol } = new URL(url);
    return protocol === 'https:' || (protocol === 'http:' && isLocalHost(hostOf(url)));
  } catch {
    return false;
  }
}

// The login page's address as it is reported for a captured login: scheme, host, port and path
// only, because queries and fragments may carry sign-in tokens.
export function loginUrlOf(url) {
  try {
    const { origin, pathname } = new URL(url);
    return origin + pathname;
  } catch {
    return '';
  }
}
