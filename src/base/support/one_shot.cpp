#include "base/support/one_shot.h"

// The class is header-only; this unit gives its meta-object a home in the library.
