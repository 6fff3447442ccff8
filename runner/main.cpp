/*
 * Hands the command line to cvbrun::main and returns its exit code.
 */
#include "runner/cli.h"

int main(int argc, char** argv) { return cvbrun::main(argc, argv); }
