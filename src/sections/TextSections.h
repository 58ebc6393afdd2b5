// The three text sections behind the menu: the game-review screens (7), the
// programming listing (9) and the greetings (10). Each returns with the menu
// picture shown, the magazine palette loaded and exitFlag at 0.
#pragma once

namespace quill {

class Pc;
struct MagazineState;
struct SoundDriver;

// The six crunched review screens in text mode, one key each.
void runReviewScreens(Pc& pc, MagazineState& state);

// The listing's seven screens of console lines in text mode, one key each.
void runProgrammingListing(Pc& pc, MagazineState& state);

// The greetings over the blanked graphics screen, the meters moving, until Esc.
void runGreetings(Pc& pc, MagazineState& state, SoundDriver& driver);

}  // namespace quill
