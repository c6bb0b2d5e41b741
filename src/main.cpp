/*
 * Entry point that hands the whole program to solvaren::run.
 */
#include "lib/run.h"

int main() { solvaren::run(); }
