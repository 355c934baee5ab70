// Compiled by the test CommandsDoNotSeeTheWindow as a source of the commands, which must not see the
// window's headers: it is expected not to compile.
#include "app/fmain.h"
