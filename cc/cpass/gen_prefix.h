// Global-name prefix for debugging.
#pragma once

// The prefix (made on the first call).
const char *generate_prefix();
