// Stand-ins for panels that are not built yet.
#include "kess_mw_placeholders.h"
