// Compiles the null platform once so that every test program checks it builds.
#include "tests/support/null_platform.h"
