// The actions of the engine's protocol that the extension sends or handles, named once.
export const Action = Object.freeze({
  // to the engine
  PAIR_CLAIM: 'pair_claim',
  PING: 'ping',
  ENTRY_EXISTS: 'entry_exists',
  PEEK: 'peek',
  AUTHORIZE_FILL: 'authorize_fill',
  GETCREDS: 'getcreds',
  SAVE: 'save',
  SAVE_CONFIRMED: 'save_confirmed',
  // from the engine
  LOGIN: 'login',
  AUTHORIZED: 'authorized',
  CREDS: 'creds',
  CAPTURE_REVIEW: 'capture_review',
});
