// The interface the binding guide's bridge implements.
#include "startup/ilua_platform_util.hpp"
// BLOCK
