// Breaks the layers: the include check must find this.
#include "cli/cli.h"
#include "conversion/settings.h"
// #include "cli/cli.h" in a comment is not an include
