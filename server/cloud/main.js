'use strict';
// Rules that hold whichever client writes: a record belongs to the user who made it, its Score is
// a 32-bit integer that only ever goes up, and its Name is short plain text.

const MAX_SCORE = 2147483647;
// The name rule the game checks too: one table for both (server/name-rule.json).
const NAME_RULE = require('../name-rule.json');

function inRanges(ranges, codePoint) {
  return ranges.some(([first, last]) => codePoint >= first && codePoint <= last);
}

function refuse(message) {
  throw new Parse.Error(Parse.Error.VALIDATION_ERROR, message);
}

function checkScore(score) {
  if (typeof score !== 'number' || !Number.isInteger(score) || score < 0 || score > MAX_SCORE) {
    refuse('Score must be a whole number from 0 to 2147483647');
  }
}

// The name as it is stored: in NFC, so that one name looks and compares as one.
function checkName(name) {
  if (typeof name !== 'string') refuse('Name must be text');
  const normal = name.normalize('NFC');
  // Counted in code points, so that a Japanese name gets as many characters as a Latin one.
  const codePoints = Array.from(normal, (c) => c.codePointAt(0));
  if (codePoints.length > NAME_RULE.maxCharacters) refuse(`Name may have at most ${NAME_RULE.maxCharacters} characters`);
  if (codePoints.some((c) => inRanges(NAME_RULE.refused, c))) {
    refuse('Name may not contain control or invisible formatting characters');
  }
  if (codePoints.every((c) => inRanges(NAME_RULE.blank, c))) refuse('Name may not be empty or blank');
  return normal;
}

// A field may only be set to a value: an Increment, Add or Unset would act on the stored value
// behind the checks above (two Increments at once can pass MAX_SCORE between them).
function checkPlainSet(object, field) {
  const op = object.op(field);
  if (op && !(op instanceof Parse.Op.Set)) refuse(`${field} may only be set to a value`);
}

Parse.Cloud.beforeSave('HighScore', (request) => {
  const { object, original, user, master } = request;
  const creating = !original;
  for (const field of ['Score', 'Name']) checkPlainSet(object, field);

  if (creating) {
    if (!user && !master) refuse('sign in first');
    checkScore(object.get('Score'));
    object.set('Name', checkName(object.get('Name')));
    // Whatever ACL the client sent: public read, owner-only write. A record made with the master
    // key and no user gets the same public read and no write at all, never an open record.
    if (user || !object.getACL()) {
      const acl = new Parse.ACL();
      acl.setPublicReadAccess(true);
      acl.setPublicWriteAccess(false);
      if (user) acl.setWriteAccess(user.id, true);
      object.setACL(acl);
    }
    // Who owns a record is the server's to say, once: never what the client sent.
    if (user) object.set('owner', user.id);
    else if (!master) object.unset('owner');
    return;
  }

  if (object.dirty('Score')) {
    const score = object.get('Score');
    checkScore(score);
    const before = original.get('Score');
    if (typeof before === 'number' && score < before) refuse('Score may not go down');
  }
  if (object.dirty('Name')) object.set('Name', checkName(object.get('Name')));
  if (object.dirty('owner') && !master) refuse('the owner of a record cannot be changed');
  // The ACL stays as it was made: an owner cannot open the record to others.
  if (object.dirty('ACL') && !master) refuse('the ACL of a record cannot be changed');
});

// Installations sign in anonymously; a username and password sign-up is nothing the game offers.
Parse.Cloud.beforeSave(Parse.User, (request) => {
  if (request.master || request.original) return;
  const authData = request.object.get('authData');
  if (!authData || !authData.anonymous || Object.keys(authData).length !== 1) {
    throw new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, 'only anonymous sign-in is open');
  }
});

// The board needs names and scores only; each record's ACL would name its owner's user id.
Parse.Cloud.afterFind('HighScore', (request) => {
  if (request.master) return request.objects;
  for (const object of request.objects) {
    object.unset('ACL');
    object.unset('owner');
  }
  return request.objects;
});
