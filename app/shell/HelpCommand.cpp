/*
 * Translates a help command in one step: 3 gives 1, not 15.
 */
#include "app/shell/HelpCommand.h"

int MapHelpCommand(int command)
{
    switch (command) {
    case 1: return 15;
    case 3: return 1;
    case 10: return 16;
    case 11: return 0;
    case 12: return 17;
    default: return command;
    }
}
