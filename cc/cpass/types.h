// Type table.
#pragma once

void tt_init();
