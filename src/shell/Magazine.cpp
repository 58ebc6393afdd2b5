#include "shell/Magazine.h"

#include "display/MagazineState.h"
#include "platform/Pc.h"
#include "shell/Startup.h"

namespace quill {

void runMagazine(Pc& pc) {
  MagazineState state;
  runStartup(pc, state);
}

}  // namespace quill
