// Breaks the layers: the include check must find this.
#include <platform/files.h>
#include "uWxUtils/uWxErrors.h"
