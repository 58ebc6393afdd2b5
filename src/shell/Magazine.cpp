/*
 * Keeps the shared state and the driver record alive for the whole run, since runStartup never
 * returns.
 */
#include "shell/Magazine.h"

#include "display/MagazineState.h"
#include "platform/Pc.h"
#include "shell/Startup.h"
#include "sound/SoundDriver.h"

namespace quill {

void runMagazine(Pc& pc) {
  MagazineState state;
  resetTextColours(state.textColours);
  SoundDriver driver;
  runStartup(pc, state, driver);
}

}  // namespace quill
