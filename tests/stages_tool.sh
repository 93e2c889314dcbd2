#!/usr/bin/env bash
# The stage checker on the shipped assets (no fault) and on broken copies (each fault reported).
set -uo pipefail
tool=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$tool" "$assets") || fail "the shipped assets have faults: $out"

# Runs the checker on a broken copy and expects a non-zero exit and a line matching each pattern.
expect_faults() {
  local name=$1; shift
  local dir="$work/$name"
  local out rc
  out=$("$tool" "$dir"); rc=$?
  [ "$rc" -ne 0 ] || fail "$name: exit 0 for broken assets"
  for pattern in "$@"; do
    grep -q -- "$pattern" <<<"$out" || fail "$name: no line matching '$pattern' in: $out"
  done
}
copy() { cp -r "$assets" "$work/$1"; }
stage_dir() { echo "$work/$1/Stages/Main"; }

copy malformed
echo '{"level": 1, "gimmickDataArray": [' > "$(stage_dir malformed)/Broken.json"
expect_faults malformed "Broken.json: malformed JSON"

copy nolevel1
for f in "$(stage_dir nolevel1)"/*.json; do sed -i 's/"level": *1,/"level": 9,/' "$f"; done
expect_faults nolevel1 "no stage of level 1"

copy undrawable
cat > "$work/undrawable/Data/LevelPercentageData.json" <<'JSON'
{"LevelPercentageList": [{"percentageList": [1.0]}, {"percentageList": [0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0.5]}]}
JSON
expect_faults undrawable "LevelPercentageList\[1\]: can draw level 10, which has no stage"

copy names
cat > "$(stage_dir names)/Names.json" <<'JSON'
{"level": 1, "gimmickDataArray": [
  {"gimmickName": "spinbar", "position": [0, 5, 0], "initData": []},
  {"gimmickName": "MoveWall", "position": [0, 9, 0], "initData": ["True"]},
  {"gimmickName": "MoveWall", "position": [0, 9, 0], "initData": ["Yes", "1", "1", "1", "50"]}
]}
JSON
expect_faults names \
  'Names.json: gimmickDataArray\[0\] (spinbar): no gimmick template named "spinbar"' \
  'Names.json: gimmickDataArray\[1\] (MoveWall)' \
  'Names.json: gimmickDataArray\[2\] (MoveWall)'

# The checker names a doubled template only where a stage uses it, so the case needs a stage with
# a spin bar; without one it would pass having checked nothing.
copy duplicate
sed -i 's/"FlyingEnemy"\]/"FlyingEnemy", "SpinBar"]/' "$work/duplicate/Data/GimmickList.json"
if grep -rq '"SpinBar"' "$(stage_dir duplicate)"; then
  expect_faults duplicate '2 gimmick templates are named "SpinBar"'
else
  fail "duplicate: no shipped stage uses SpinBar, so the doubled template goes unchecked"
fi

# An empty or malformed template list is named once; it used to end the checker with no output.
for content in "" "{" '{"gimmickList": 5}'; do
  copy list
  printf '%s' "$content" > "$work/list/Data/GimmickList.json"
  expect_faults list "GimmickList.json: missing, malformed or not a gimmick list"
  rm -rf "$work/list"
done

# Numbers the game refuses are faults here too, so that "no faults" means the game loads it.
copy numbers
cat > "$(stage_dir numbers)/Far.json" <<'JSON'
{"level": 1, "gimmickDataArray": [{"gimmickName": "MoveWall", "position": [1e300, 10, 0],
  "initData": ["True", "1", "1", "1", "50"]}]}
JSON
cat > "$(stage_dir numbers)/Long.json" <<'JSON'
{"level": 1, "gimmickDataArray": [{"gimmickName": "SpinBar", "position": [0, 10, 0],
  "initData": ["True", "2", "1e20", "90", "0"]}]}
JSON
expect_faults numbers 'Far.json: gimmickDataArray\[0\]: position x 1e+300 is out of range' \
  'Long.json: gimmickDataArray\[0\] (SpinBar): SpinBar: parameter 3 (length) "1e20" is out of range'

# Sound and effect lists the game would call broken: name=the list's JSON, then the line expected.
lists=(
  'sounds-malformed|Data/SoundList.json|{"soundList": [|malformed JSON'
  'sounds-noarray|Data/SoundList.json|{"sounds": []}|no "soundList" array'
  'sounds-volume|Data/SoundList.json|{"soundList": [{"key_name": "jump", "audio_clip": "Sounds/jump.wav", "sound_volume": "loud"}]}|"sound_volume" is not a number'
  'sounds-nokey|Data/SoundList.json|{"soundList": [{"audio_clip": "Sounds/jump.wav"}]}|sound 0 has no "key_name"'
  'sounds-twice|Data/SoundList.json|{"soundList": [{"key_name": "jump", "audio_clip": "Sounds/jump.wav"}, {"key_name": "jump", "audio_clip": "Sounds/jump.wav"}]}|sound "jump": listed more than once'
  'effects-notemplate|Data/EffectList.json|{"effectList": [{"key_name": "AddScore", "effect_template": "Nowhere"}]}|no template named "Nowhere"'
  'effects-noarray|Data/EffectList.json|[]|EffectList'
  # Lists that load, but lack a key the game asks for when a run comes to it.
  'effects-nostar|Data/EffectList.json|{"effectList": [{"key_name": "PlayerCollision", "effect_template": "PlayerCollision"}, {"key_name": "SpreadStars", "effect_template": "SpreadStars"}, {"key_name": "SpreadLines", "effect_template": "SpreadLines"}, {"key_name": "AddScore", "effect_template": "AddScore"}]}|effect "PlayerStar": not in the list, and the game spawns it'
  'effects-nolines|Data/EffectList.json|{"effectList": [{"key_name": "PlayerCollision", "effect_template": "PlayerCollision"}, {"key_name": "PlayerStar", "effect_template": "PlayerStar"}, {"key_name": "SpreadStars", "effect_template": "SpreadStars"}, {"key_name": "AddScore", "effect_template": "AddScore"}]}|effect "SpreadLines": not in the list, and the game spawns it'
  'sounds-nogameover|Data/SoundList.json|{"soundList": [{"key_name": "jump", "audio_clip": "Sounds/jump.wav"}, {"key_name": "breakline", "audio_clip": "Sounds/breakline.wav"}, {"key_name": "music", "audio_clip": "Sounds/music.wav"}]}|sound "gameover": not in the list, and the game plays it'
)
for row in "${lists[@]}"; do
  IFS='|' read -r name file json expected <<<"$row"
  copy "$name"
  printf '%s\n' "$json" >"$work/$name/$file"
  expect_faults "$name" "$expected"
done

if [ "$failures" -eq 0 ]; then echo "stages tool: all passed"; exit 0; fi
exit 1
