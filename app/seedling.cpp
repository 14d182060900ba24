/*
 * Passes the command line to game::runSeedling and returns its result as exit status.
 */
#include "game/app/launcher.h"

int main(int argc, char** argv) { return game::runSeedling(argc, argv); }
