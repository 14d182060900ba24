/*
 * Passes the command line to runSeedling, whose result becomes the exit status.
 */
#include "game/app/launcher.h"

using namespace game;

int main(int argc, char** argv) { return game::runSeedling(argc, argv); }
