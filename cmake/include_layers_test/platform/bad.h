// Breaks the layers: the include check must find this.
#include "conversion/settings.h"
#include "platform/files.h"
