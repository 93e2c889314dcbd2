#pragma once

// Every draw order of the authored scenes, back to front, in one place so that "over" and "under"
// can be read off one list. World sprites and particles sort among themselves; canvases are drawn
// over the whole world and sort among themselves.
namespace draw_order {

// The world.
inline constexpr int kSkyCloud = -30;
inline constexpr int kSkyRail = -29;
inline constexpr int kHillBack = -20;
inline constexpr int kHillFront = -19;
inline constexpr int kBreakLine = 10;  // over the backgrounds, under obstacles and the player
inline constexpr int kBreakSparks = 11;
inline constexpr int kBreakTarget = 11;
inline constexpr int kBreakTargetRing = 12;  // rings from the outside in: 12, 13, 14, 15
inline constexpr int kObstacle = 20;         // under the player
inline constexpr int kEnemyBody = 21;
inline constexpr int kEnemyEye = 22;
inline constexpr int kEnemyPupil = 23;
inline constexpr int kUnderPlayer = 30;  // trails and halos
inline constexpr int kPlayerWingEdge = 41;
inline constexpr int kPlayerFeather = 42;
inline constexpr int kPlayerOutline = 43;
inline constexpr int kPlayerBall = 44;
inline constexpr int kPlayerShine = 45;
inline constexpr int kPlayerEye = 46;  // the cheek too
inline constexpr int kPlayerPupil = 47;  // and the strokes of the dead eye
inline constexpr int kPlayerGlint = 48;
inline constexpr int kOverPlayer = 50;  // bursts

// The canvases.
inline constexpr int kTitleCanvas = 0;
inline constexpr int kScoreCanvas = 5;
inline constexpr int kPlayCanvas = 10;  // the revive caption too
inline constexpr int kPopupCanvas = 15;  // "+N": over the play controls, under pause and result
inline constexpr int kPauseCanvas = 20;
inline constexpr int kResultCanvas = 30;
inline constexpr int kTutorialCanvas = 40;
inline constexpr int kSettingsCanvas = 60;  // over every screen it opens from

}  // namespace draw_order
