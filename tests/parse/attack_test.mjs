// The ranking server tried as an attacker with the public keys would try it, over the REST API
// alone, against the throw-away server of the CTest fixture. Each group is one class of fault.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { call, createRecord, signUp, stored as storedScore } from './rest.mjs';

test('a score never goes down nor past 2147483647, however the saves interleave', async () => {
  const user = await signUp();
  const id = await createRecord(user, 'racer', 10);
  for (let trial = 0; trial < 20; ++trial) {
    const high = 1000 + trial * 10;
    // A lower and a higher save of one record at once, both past the cloud code's checks (the
    // master key's): whichever lands last, the database keeps the higher.
    await Promise.all([
      call('PUT', `/classes/HighScore/${id}`, { body: { Score: high - 5 }, master: true }),
      call('PUT', `/classes/HighScore/${id}`, { body: { Score: high }, master: true }),
    ]);
    assert.equal((await storedScore(id)).Score, high, `trial ${trial}`);
  }
  // The owner's own lower save is refused outright.
  const lowered = await call('PUT', `/classes/HighScore/${id}`, { body: { Score: 5 }, session: user.session });
  assert.equal(lowered.json && lowered.json.code, 142, lowered.text);
  for (const op of [{ __op: 'Increment', amount: 1 }, { __op: 'Delete' }, { __op: 'Add', objects: [1] }]) {
    const r = await call('PUT', `/classes/HighScore/${id}`, { body: { Score: op }, session: user.session });
    assert.ok(r.status >= 400 && r.status < 500, `${op.__op}: ${r.status} ${r.text}`);
  }
  // The database holds the rule even for the master key, which passes the cloud code's checks.
  const past = await call('PUT', `/classes/HighScore/${id}`, { body: { Score: 2147483648 }, master: true });
  assert.notEqual(past.status, 200, past.text);
  const lower = await call('PUT', `/classes/HighScore/${id}`, { body: { Score: 1 }, master: true });
  assert.equal((await storedScore(id)).Score, 1190, lower.text);
});

test('a record made with the master key gets an ACL nobody but the master key can write through', async () => {
  const made = await call('POST', '/classes/HighScore', { body: { Name: 'made', Score: 3 }, master: true });
  assert.equal(made.status, 201, made.text);
  const record = await storedScore(made.json.objectId);
  assert.deepEqual(record.ACL, { '*': { read: true } });
  const stranger = await signUp();
  const r = await call('PUT', `/classes/HighScore/${made.json.objectId}`, { body: { Score: 99 }, session: stranger.session });
  assert.equal(r.json && r.json.code, 101, r.text);
});

test('names: hidden, reordering and default-ignorable characters are refused, blanks are kept; what is kept is in NFC', async () => {
  const user = await signUp();
  const id = await createRecord(user, 'namer', 1);
  const refused = {
    'right-to-left override': 'abc\u202Edcba',
    'first strong isolate': 'a\u2068b',
    'zero-width space': 'mob\u200Bbit',
    'zero-width joiner': 'a\u200Db',
    'byte-order mark': '\uFEFFname',
    'soft hyphen': 'na\u00ADme',
    'line separator': 'a\u2028b',
    'a control character': 'a\u0007b',
    'a Hangul filler, which draws as nothing': '\u3164',
    'a variation selector': 'a\uFE0F',
    'a combining grapheme joiner': 'a\u034Fb',
    'a supplementary variation selector': 'a\u{E0100}',
    empty: '',
    // The rule's longest name is 64 code points: one more is refused, however it is written.
    'sixty-five letters': 'x'.repeat(65),
    'sixty-five characters outside the BMP (130 UTF-16 units)': '\u{20BB7}'.repeat(65),
    'sixty-five once in NFC': 'e\u0301'.repeat(65),
  };
  for (const [what, name] of Object.entries(refused)) {
    const r = await call('PUT', `/classes/HighScore/${id}`, { body: { Name: name }, session: user.session });
    assert.equal(r.json && r.json.code, 142, `${what}: ${r.text}`);
  }
  const kept = {
    'e\u0301cole': '\u00E9cole', 'ｶﾞ': 'ｶﾞ', 'プレイヤー１': 'プレイヤー１', ' spaced ': ' spaced ',
    // Blanks alone are a name like any other.
    '   ': '   ', '\u3000\u3000': '\u3000\u3000', '\u00A0': '\u00A0',
    // Exactly 64 code points, counted after NFC: 128 before it.
    ['x'.repeat(64)]: 'x'.repeat(64),
    ['\u{20BB7}'.repeat(64)]: '\u{20BB7}'.repeat(64),
    ['e\u0301'.repeat(64)]: '\u00E9'.repeat(64),
  };
  for (const [name, stored] of Object.entries(kept)) {
    const r = await call('PUT', `/classes/HighScore/${id}`, { body: { Name: name }, session: user.session });
    assert.equal(r.status, 200, r.text);
    assert.equal((await storedScore(id)).Name, stored);
  }
});

test('a client gets pages of the board at most, and nothing about who owns what', async () => {
  const user = await signUp();
  await createRecord(user, 'page', 0);
  await Promise.all(Array.from({ length: 31 }, async (_, i) => createRecord(await signUp(), `page${i}`, i)));
  const page = await call('GET', '/classes/HighScore?limit=1000');
  assert.equal(page.status, 200, page.text);
  assert.ok(page.json.results.length <= 30, `${page.json.results.length} records in one page`);
  const where = (w) => '/classes/HighScore?count=1&limit=0&where=' + encodeURIComponent(JSON.stringify(w));
  const refused = {
    'a count on _wperm': where({ _wperm: { $in: [user.id] } }),
    'a count on _rperm inside $or': where({ $or: [{ _rperm: { $in: ['*'] } }] }),
    'a query on ACL': where({ ACL: { $exists: true } }),
    'an order on _wperm': '/classes/HighScore?order=-_wperm',
    'keys naming ACL': '/classes/HighScore?keys=ACL',
    explain: '/classes/HighScore?explain=true',
    'an index hint': '/classes/HighScore?hint=_id_',
    'a query nested deeply': where(JSON.parse('{"$or":[' .repeat(6) + '{"Score":1}' + ']}'.repeat(6))),
  };
  for (const [what, route] of Object.entries(refused)) {
    const r = await call('GET', route);
    assert.equal(r.status, 400, `${what}: ${r.status} ${r.text}`);
    assert.doesNotMatch(r.text, /\n\s+at /, `${what}: a stack trace`);
  }
  const batch = await call('POST', '/batch', {
    body: { requests: [{ method: 'GET', path: '/parse/classes/HighScore', body: { where: { _wperm: { $in: [user.id] } } } }] },
  });
  assert.equal(batch.status, 400, batch.text);
  const broken = await call('POST', '/classes/HighScore', { raw: '{"Name": ', session: user.session });
  assert.equal(broken.status, 400, broken.text);
  assert.doesNotMatch(broken.text, /\n\s+at /);
});

test('every class the game does not use is closed to clients', async () => {
  const user = await signUp();
  const attempts = {
    'an installation': ['POST', '/installations', { deviceType: 'android', installationId: crypto.randomUUID(), big: 'x'.repeat(1000) }],
    'a role': ['POST', '/roles', { name: 'admins', ACL: { '*': { read: true } } }],
    'a password sign-up': ['POST', '/users', { username: `u${Date.now()}`, password: 'secret-pass' }],
    'a new class': ['POST', '/classes/Mine', { anything: 1 }],
    'a new field on the board': ['PUT', `/classes/HighScore/${await createRecord(user, 'fielder', 1)}`, { Extra: 'x' }],
    'a new field on a session': ['PUT', '/sessions/me', { extra: 'x'.repeat(1000) }],
    'a new session': ['POST', '/sessions', { extra: 1 }],
    'a new field on the user': ['PUT', `/users/${user.id}`, { extra: 'x' }],
  };
  for (const [what, [method, route, body]] of Object.entries(attempts)) {
    const r = await call(method, route, { body, session: user.session });
    assert.ok(r.status >= 400 && r.status < 500, `${what}: ${r.status} ${r.text}`);
  }
  const list = await call('GET', '/installations', { session: user.session });
  assert.ok(list.status >= 400, list.text);
});

test('one user owns one record, however many it asks for', async () => {
  const user = await signUp();
  const first = await createRecord(user, 'single', 5);
  const second = await call('POST', '/classes/HighScore', { body: { Name: 'again', Score: 6 }, session: user.session });
  assert.equal(second.json && second.json.code, 137, second.text);
  const requests = Array.from({ length: 28 }, (_, i) => ({ method: 'POST', path: '/parse/classes/HighScore', body: { Name: `b${i}`, Score: i } }));
  const batch = await call('POST', '/batch', { body: { requests }, session: user.session });
  const made = (batch.json || []).filter((r) => r.success);
  assert.equal(made.length, 0, batch.text);
  const where = encodeURIComponent(JSON.stringify({ owner: user.id }));
  const mine = await call('GET', `/classes/HighScore?where=${where}&count=1&limit=0`, { master: true });
  assert.equal(mine.json.count, 1, mine.text);
  const forged = await call('PUT', `/classes/HighScore/${first}`, { body: { owner: 'someone' }, session: user.session });
  assert.ok(forged.status >= 400, forged.text);
  const asked = await call('GET', `/classes/HighScore?where=${where}&count=1&limit=0`);
  assert.equal(asked.status, 400, 'who owns what is no query for a client');
  const shown = await call('GET', `/classes/HighScore/${first}`);
  assert.equal(shown.json.owner, undefined, shown.text);
});
