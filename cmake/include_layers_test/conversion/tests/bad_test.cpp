// Breaks the layers: the include check must find this.
  #  include "ui/main_form.h"
#include "platform/files.h"
