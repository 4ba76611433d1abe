// The process entry point: everything happens in the host's start-up.
#include "core/startup.h"

int main() { return QuolaMain(); }
