// Breaks the layers: the include check must find this.
#include "ui/unit_choices.h"
#include "app/x.h"
#include "conversion/settings.h"
