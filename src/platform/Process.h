// Running another program.
#pragma once

#include <string>
#include <vector>

namespace trell {

// Runs a program from PATH, without a shell, and waits for it. Its standard output goes to the open file `output`; it
// gets no input and its messages are dropped. It does not outlive this process. Returns whether it ran and succeeded.
bool runToFile(std::vector<std::string> command, int output);

}  // namespace trell
