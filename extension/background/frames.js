// The frame a content script's message comes from, when it speaks for the page the user is on:
// the top frame, or a frame of the top page's own origin. A frame of another origin (one that a
// page embeds, or one embedding itself elsewhere) never gives or receives a login.
import { originOf } from '../lib/site.js';

// {tabId, frameId, documentId, url, origin} of the sender, or null.
export function pageFrame(sender) {
  if (!sender.tab || sender.tab.id === undefined || !sender.url) return null;
  const origin = originOf(sender.url);
  if (!origin || origin === 'null' || origin !== originOf(sender.tab.url ?? '')) return null;
  return { tabId: sender.tab.id, frameId: sender.frameId, documentId: sender.documentId, url: sender.url, origin };
}
