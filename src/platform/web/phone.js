// Runs in the page before the program, after pre.js: what a phone's browser offers that SDL does
// not reach. A text field's edit types into a visually hidden <input> (the one thing that brings
// up a phone's keyboard and its IME); shares go to the system's share sheet, the clipboard, a
// download or a new tab; vibrations, the screen kept on during play, the page hidden, whether the
// device is touch-only. The page never calls into the program: it queues what happened, and the
// program reads the queues once a frame (src/platform/web/WebPage.cpp).
(function () {
  var page = window.plimbo;
  var inputQueue = [];   // the text field's input and the page's own news
  var answerQueue = [];  // what became of each share action, by its id
  var phone = (Module['plimboPhone'] = { queues: [inputQueue, answerQueue] });

  var told = {};
  function warnOnce(key, text) {
    if (told[key]) return;
    told[key] = true;
    console.warn('warning: ' + text);
  }
  function why(error) {
    return error ? (error.name ? error.name + ': ' : '') + (error.message || String(error)) : 'no reason given';
  }

  // --- The text field ---------------------------------------------------------------------------
  // The field in the game is the truth: the <input> holds a copy of its text, so that a phone's
  // keyboard edits (Backspace, autocorrect, a word replaced) act on what the player sees. What the
  // player changes in the copy goes to the game as the field's own Backspaces and typed text; the
  // game's answer (its limit applied) becomes the copy again, except while the IME composes.
  var field = null;
  var editing = false;
  var composing = false;
  var refocusing = false;
  var copy = '';  // the text the <input> held when the game last saw it

  function sendChange() {
    var was = Array.from(copy);
    var now = Array.from(field.value);
    var same = 0;
    while (same < was.length && same < now.length && was[same] === now[same]) same++;
    for (var i = same; i < was.length; i++) inputQueue.push({ kind: 3, text: 'Backspace' });
    if (now.length > same) inputQueue.push({ kind: 1, text: now.slice(same).join('') });
    copy = field.value;
  }

  function makeField() {
    field = document.createElement('input');
    field.type = 'text';
    field.setAttribute('autocomplete', 'off');
    field.setAttribute('autocorrect', 'off');
    field.setAttribute('autocapitalize', 'off');
    field.setAttribute('spellcheck', 'false');
    field.setAttribute('enterkeyhint', 'done');
    // Seen by the browser, not by the player: the game draws the field. 16px, or iOS zooms in.
    field.style.cssText =
      'position:fixed;margin:0;padding:0;border:0;outline:none;opacity:0;color:transparent;' +
      'background:transparent;caret-color:transparent;font-size:16px;pointer-events:none;z-index:1;';
    field.addEventListener('input', function (e) {
      if (composing || e.isComposing) return;
      sendChange();
    });
    field.addEventListener('compositionstart', function () {
      composing = true;
    });
    field.addEventListener('compositionupdate', function (e) {
      inputQueue.push({ kind: 2, text: e.data || '' });
    });
    field.addEventListener('compositionend', function () {
      composing = false;
      // The composition goes first, so that the field's Backspaces apply to its text.
      inputQueue.push({ kind: 2, text: '' });
      sendChange();
    });
    // The <input> keeps its keys: SDL, listening on the window, would type them a second time.
    field.addEventListener('keydown', function (e) {
      e.stopPropagation();
      if (e.isComposing || e.keyCode === 229) return;
      if (e.key === 'Enter' || e.key === 'Escape') {
        e.preventDefault();
        sendChange();
        inputQueue.push({ kind: 3, text: e.key === 'Enter' ? 'Return' : 'Escape' });
      } else if (e.key === 'Tab') {
        e.preventDefault();
      }
    });
    field.addEventListener('keyup', function (e) {
      e.stopPropagation();
    });
    field.addEventListener('keypress', function (e) {
      e.stopPropagation();
    });
    field.addEventListener('blur', function () {
      // The window losing the focus (another app) keeps the edit: the browser gives it back.
      if (!editing || refocusing || !document.hasFocus()) return;
      inputQueue.push({ kind: 4 });
    });
    document.body.appendChild(field);
  }

  // Over the field's rectangle (shares of the 9:16 view, from its top left), so that the browser
  // has nothing to scroll into view.
  function place(left, top, width, height) {
    var box = Module['canvas'].getBoundingClientRect();
    var w = Math.min(box.width, (box.height * 9) / 16);
    var h = (w * 16) / 9;
    var x = box.left + (box.width - w) / 2;
    var y = box.top + (box.height - h) / 2;
    field.style.left = x + left * w + 'px';
    field.style.top = y + top * h + 'px';
    field.style.width = Math.max(1, width * w) + 'px';
    field.style.height = Math.max(1, height * h) + 'px';
  }

  phone.startText = function (left, top, width, height) {
    if (!field) makeField();
    place(left, top, width, height);
    if (!editing) {
      editing = true;
      composing = false;
      field.value = copy = '';
    }
    if (document.activeElement === field) {
      // Asked again while in edit: a keyboard put away comes back only for a new focus.
      refocusing = true;
      field.blur();
      refocusing = false;
    }
    field.focus({ preventScroll: true });
  };

  phone.showText = function (text, composition) {
    page.textField = { text: text, composition: composition };
    if (!field || composing) return;
    if (field.value !== text) {
      field.value = text;
      field.setSelectionRange(text.length, text.length);
    }
    copy = text;
  };

  phone.stopText = function () {
    editing = false;
    composing = false;
    page.textField = null;
    if (field && document.activeElement === field) field.blur();
  };

  // --- The sound ---------------------------------------------------------------------------------
  // A browser lets an AudioContext start only inside a user activation: a touch's end, a click, a
  // key, never a touch's start. The audio library resumes its context on touchstart, once, and
  // then stops listening, so on a phone it never sounds. Every context the page makes is kept here
  // and resumed on each activation while it is found suspended (again after a call or a tab
  // switch suspends it).
  var contexts = [];
  ['AudioContext', 'webkitAudioContext'].forEach(function (name) {
    var Base = window[name];
    if (!Base || Base.plimboKept) return;
    var Kept = function (options) {
      var context = options === undefined ? new Base() : new Base(options);
      contexts.push(context);
      context.addEventListener('statechange', function () {
        if (context.state === 'running') console.log('audio: the sound is on');
      });
      return context;
    };
    Kept.prototype = Base.prototype;
    Kept.plimboKept = true;
    window[name] = Kept;
  });
  function resumeSound() {
    contexts.forEach(function (context) {
      if (context.state !== 'suspended' && context.state !== 'interrupted') return;
      context.resume().catch(function (error) {
        warnOnce('audio-resume', 'audio: the sound could not start (' + why(error) + ')');
      });
    });
  }
  ['touchend', 'pointerup', 'click', 'keydown'].forEach(function (type) {
    document.addEventListener(type, resumeSound, true);
  });

  // --- The page hidden, and the screen kept on ----------------------------------------------------
  var wantAwake = false;
  var lock = null;
  var asking = false;
  function takeLock() {
    if (!wantAwake || lock || asking || document.visibilityState !== 'visible') return;
    if (!navigator.wakeLock || !navigator.wakeLock.request) return;
    asking = true;
    navigator.wakeLock.request('screen').then(
      function (taken) {
        asking = false;
        if (!wantAwake) {
          taken.release();
          return;
        }
        lock = taken;
        // The browser lets it go by itself when the page is hidden.
        taken.addEventListener('release', function () {
          if (lock === taken) lock = null;
        });
      },
      function (error) {
        asking = false;
        warnOnce('wakeLock', 'screen: the browser does not keep the screen on during play (' + why(error) + ')');
      }
    );
  }
  phone.keepScreenOn = function (on) {
    wantAwake = on;
    if (on) {
      takeLock();
    } else if (lock) {
      var held = lock;
      lock = null;
      held.release();
    }
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') inputQueue.push({ kind: 5 });
    else takeLock();
  });

  // --- Vibration, and the kind of device ---------------------------------------------------------
  phone.vibrate = function (ms) {
    if (typeof navigator.vibrate !== 'function') return -1;
    try {
      return navigator.vibrate(ms) ? 1 : 0;
    } catch (error) {
      return 0;
    }
  };
  phone.touchOnly = function () {
    return !!(window.matchMedia && window.matchMedia('(hover: none) and (pointer: coarse)').matches);
  };

  // --- Shares -------------------------------------------------------------------------------------
  function answer(id, kind, text) {
    answerQueue.push({ kind: kind, id: id, text: text || '' });
  }
  function pictureFile(bytes, name) {
    return new File([bytes], name, { type: 'image/png' });
  }
  phone.canShare = function (files) {
    if (typeof navigator.share !== 'function' || typeof navigator.canShare !== 'function') return false;
    try {
      var probe = files ? { files: [pictureFile(new Uint8Array(1), 'plimbo.png')] } : { text: 'Plimbo' };
      return navigator.canShare(probe);
    } catch (error) {
      return false;
    }
  };
  phone.share = function (id, text, bytes, name) {
    var data = { text: text };
    if (bytes) data.files = [pictureFile(bytes, name)];
    var asked;
    try {
      asked = navigator.share(data);
    } catch (error) {
      asked = Promise.reject(error);
    }
    asked.then(
      function () {
        answer(id, 1);
      },
      function (error) {
        // AbortError: the player closed the sheet, which is no failure.
        answer(id, error && error.name === 'AbortError' ? 2 : 0, why(error));
      }
    );
  };
  phone.copy = function (id, text) {
    if (!navigator.clipboard || typeof navigator.clipboard.writeText !== 'function') {
      answer(id, 0, 'this browser gives the page no clipboard');
      return;
    }
    navigator.clipboard.writeText(text).then(
      function () {
        answer(id, 1);
      },
      function (error) {
        answer(id, 0, why(error));
      }
    );
  };
  // A blob's address lives until the tab or the download has surely read it.
  function forgetLater(url) {
    setTimeout(function () {
      URL.revokeObjectURL(url);
    }, 60000);
  }
  phone.download = function (id, bytes, name) {
    try {
      var url = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
      var link = document.createElement('a');
      link.href = url;
      link.download = name;
      link.style.display = 'none';
      document.body.appendChild(link);
      link.click();
      link.remove();
      forgetLater(url);
      answer(id, 1);
    } catch (error) {
      answer(id, 0, why(error));
    }
  };
  phone.open = function (id, bytes, link) {
    var url = bytes ? URL.createObjectURL(new Blob([bytes], { type: 'image/png' })) : link;
    var tab = null;
    try {
      tab = window.open(url, '_blank');
    } catch (error) {
      tab = null;
    }
    if (!tab) {
      if (bytes) URL.revokeObjectURL(url);
      answer(id, 0, 'the browser did not open a new tab (a pop-up blocker?)');
      return;
    }
    if (bytes) forgetLater(url);
    else tab.opener = null;
    answer(id, 1);
  };
})();
