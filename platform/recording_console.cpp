/*
 * Replays the recorded steps on another console, each through the call that recorded it; the steps
 * are kept, so they can be shown again.
 */
#include "platform/recording_console.h"

namespace platform {

void RecordingConsole::ShowOn(Console& console) const {
  for (const Step& step : steps_) {
    switch (step.kind) {
      case Step::kMove:
        console.MoveCursor(step.row, step.column);
        break;
      case Step::kClear:
        console.ClearScreen();
        break;
      case Step::kPrint:
        console.Print(step.text);
        break;
      case Step::kEndLine:
        console.EndLine();
        break;
    }
  }
}

}  // namespace platform
