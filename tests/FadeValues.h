#pragma once

#include <QList>

// The alpha values a fade sets, in order: the starting value, the same value once more as the
// first step, the steps, and the final value. Written out as literals for each step the windows
// use (4, 5, 15, 25, 30, 60), not computed, so that a fault in the fade cannot repeat itself here.
// Fading in steps up from 0 while below 255; fading out steps down from 255 while above 0.
inline const QList<int> kFadeIn4{0, 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84,
    88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 144, 148, 152, 156, 160, 164, 168, 172, 176, 180,
    184, 188, 192, 196, 200, 204, 208, 212, 216, 220, 224, 228, 232, 236, 240, 244, 248, 252, 255};
inline const QList<int> kFadeOut4{255, 255, 251, 247, 243, 239, 235, 231, 227, 223, 219, 215, 211, 207, 203, 199, 195,
    191, 187, 183, 179, 175, 171, 167, 163, 159, 155, 151, 147, 143, 139, 135, 131, 127, 123, 119, 115, 111, 107, 103,
    99, 95, 91, 87, 83, 79, 75, 71, 67, 63, 59, 55, 51, 47, 43, 39, 35, 31, 27, 23, 19, 15, 11, 7, 3, 0};
inline const QList<int> kFadeIn5{0, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100,
    105, 110, 115, 120, 125, 130, 135, 140, 145, 150, 155, 160, 165, 170, 175, 180, 185, 190, 195, 200, 205, 210, 215,
    220, 225, 230, 235, 240, 245, 250, 255};
inline const QList<int> kFadeOut5{255, 255, 250, 245, 240, 235, 230, 225, 220, 215, 210, 205, 200, 195, 190, 185, 180,
    175, 170, 165, 160, 155, 150, 145, 140, 135, 130, 125, 120, 115, 110, 105, 100, 95, 90, 85, 80, 75, 70, 65, 60, 55,
    50, 45, 40, 35, 30, 25, 20, 15, 10, 5, 0};
inline const QList<int> kFadeIn15{0, 0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180, 195, 210, 225, 240, 255};
inline const QList<int> kFadeOut15{
    255, 255, 240, 225, 210, 195, 180, 165, 150, 135, 120, 105, 90, 75, 60, 45, 30, 15, 0};
inline const QList<int> kFadeIn25{0, 0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 255};
inline const QList<int> kFadeOut25{255, 255, 230, 205, 180, 155, 130, 105, 80, 55, 30, 5, 0};
inline const QList<int> kFadeIn30{0, 0, 30, 60, 90, 120, 150, 180, 210, 240, 255};
inline const QList<int> kFadeOut30{255, 255, 225, 195, 165, 135, 105, 75, 45, 15, 0};
inline const QList<int> kFadeIn60{0, 0, 60, 120, 180, 240, 255};
inline const QList<int> kFadeOut60{255, 255, 195, 135, 75, 15, 0};

inline QList<int> FadeValues(int step, bool in)
{
    switch (step) {
    case 4: return in ? kFadeIn4 : kFadeOut4;
    case 5: return in ? kFadeIn5 : kFadeOut5;
    case 15: return in ? kFadeIn15 : kFadeOut15;
    case 25: return in ? kFadeIn25 : kFadeOut25;
    case 30: return in ? kFadeIn30 : kFadeOut30;
    case 60: return in ? kFadeIn60 : kFadeOut60;
    default: return {}; // no table: a step the windows do not use matches nothing
    }
}
