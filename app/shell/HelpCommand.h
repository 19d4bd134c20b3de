// The help commands of the frame mapped onto the help kit's command numbers.
#pragma once

// 1 -> 15, 3 -> 1, 10 -> 16, 11 -> 0, 12 -> 17; every other number unchanged.
int MapHelpCommand(int command);
inline constexpr int kHelpShowContext = 15;  // show the topic with the context number in the data
