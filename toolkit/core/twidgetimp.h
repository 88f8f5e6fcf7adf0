#pragma once
// The toolkit's start-up and message loop.

class TWidgetImp {
public:
  // Starts the program: reads the root folder, creates the main shell's
  // window and runs the message loop until the program quits. Takes the four
  // start-up arguments of the entry point (the command line is never read).
  // Returns the process exit code.
  static int QeskWinMain(void *instance, void *previousInstance,
                         char *commandLine, int showCommand);
};
