// PLACEHOLDERS: each function below stands in for a boot step whose real code
// has not landed yet and does nothing, or the least that lets the boot go on.
// Delete a placeholder when its real function lands (the linker reports the
// duplicate otherwise).
#include "boot_stubs.h"

