// The ramps and single colours of the magazine palette (content/palette.txt) that the
// pictures are drawn in.
#pragma once

#include "picture/drawing/Canvas.h"

namespace quill::pictureart {

constexpr int kBlack = 0;
constexpr int kTextGrey = 7;      // the text colours' light grey (42)
constexpr int kTextDarkGrey = 8;  // dark grey (21)
constexpr int kTextWhite = 15;    // white (63)
constexpr Ramp kGold{48, 16};     // dark bronze .. pale gold
constexpr Ramp kOrange{64, 10};
constexpr Ramp kYellow{74, 6};     // deep .. pale
constexpr Ramp kViolet{80, 16};    // deep .. lilac
constexpr Ramp kSunset{96, 16};    // night purple .. gold
constexpr Ramp kBlue{151, 9};      // deep .. bright
constexpr Ramp kNight{160, 16};    // black-blue .. dusk
constexpr Ramp kFire{176, 16};     // ember .. white heat
constexpr Ramp kMagenta{192, 16};  // plum .. pink
constexpr Ramp kSteel{208, 16};    // gunmetal .. chrome
constexpr int kPastelIce = 137;
constexpr int kPastelLemon = 139;
constexpr int kPastelPink = 141;
constexpr int kPastelAqua = 143;
constexpr int kWhite = 255;

}  // namespace quill::pictureart
