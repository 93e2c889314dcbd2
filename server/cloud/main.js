'use strict';
// Rules that hold whichever client writes: a record belongs to the user who made it, its Score is
// a 32-bit integer that only ever goes up, and its Name is short plain text.

const MAX_SCORE = 2147483647;
const MAX_NAME_CHARS = 64;
// Any C0/C1 control character, DEL included.
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/u;

function refuse(message) {
  throw new Parse.Error(Parse.Error.VALIDATION_ERROR, message);
}

function checkScore(score) {
  if (typeof score !== 'number' || !Number.isInteger(score) || score < 0 || score > MAX_SCORE) {
    refuse('Score must be a whole number from 0 to 2147483647');
  }
}

function checkName(name) {
  if (typeof name !== 'string') refuse('Name must be text');
  // Counted in code points, so that a Japanese name gets as many characters as a Latin one.
  if (Array.from(name).length > MAX_NAME_CHARS) refuse('Name may have at most 64 characters');
  if (CONTROL.test(name)) refuse('Name may not contain control characters');
}

Parse.Cloud.beforeSave('HighScore', (request) => {
  const { object, original, user, master } = request;
  const creating = !original;

  if (creating) {
    if (!user && !master) refuse('sign in first');
    checkScore(object.get('Score'));
    checkName(object.get('Name'));
    if (user) {
      // Whatever ACL the client sent: public read, owner-only write.
      const acl = new Parse.ACL();
      acl.setPublicReadAccess(true);
      acl.setPublicWriteAccess(false);
      acl.setWriteAccess(user.id, true);
      object.setACL(acl);
    }
    return;
  }

  if (object.dirty('Score')) {
    const score = object.get('Score');
    checkScore(score);
    const before = original.get('Score');
    if (typeof before === 'number' && score < before) refuse('Score may not go down');
  }
  if (object.dirty('Name')) checkName(object.get('Name'));
  // The ACL stays as it was made: an owner cannot open the record to others.
  if (object.dirty('ACL') && !master) refuse('the ACL of a record cannot be changed');
});

// The board needs names and scores only; each record's ACL would name its owner's user id.
Parse.Cloud.afterFind('HighScore', (request) => {
  if (request.master) return request.objects;
  for (const object of request.objects) object.unset('ACL');
  return request.objects;
});
