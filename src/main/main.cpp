/*
 * Hands the process to run_zelvora and returns its exit status.
 */
#include "main/startup.h"

int main() { return zelvora::run_zelvora(); }
